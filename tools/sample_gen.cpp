// kvtool gen-sample: a deterministic sample database (customers, products,
// orders, order lines, invoices, prices, notes) with its dictionary, every
// field written in the stored form its column declares.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kvlio/file_probe.h"
#include "kvlio/kvlio.h"
#include "tools/commands.h"
#include "tools/sample_formats.h"
#include "tools/sample_schema.h"

namespace rz::tools {
namespace {

using std::chrono::sys_days;

// Bounded by the customer code: 'C' plus five digits.
constexpr long kMaxSampleRows = 99999;
// The data files gen-sample writes. Each must be absent, or present as a keyed file when --force
// is given, before anything is written.
const char* const kSampleDataFiles[] = {"customers.kv",  "products.kv", "prices.kv", "orders.kv",
                                        "orderlines.kv", "invoices.kv", "notes.kv"};
using std::chrono::year_month_day;

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    // splitmix64 step: the state advances by a fixed constant, then the result is mixed. The same
    // seed always gives the same sequence, so the sample depends only on the row count.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  /// Uniform in [lo, hi].
  long long Between(long long lo, long long hi) {
    // hi must be at least lo, so that hi - lo + 1 is a positive count. Between(0, 9) returns one
    // of 0–9.
    return lo + static_cast<long long>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  template <typename T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    // N is taken from the array type, so any of the constant name lists can be passed directly.
    return items[Next() % N];
  }

 private:
  std::uint64_t state_;
};

const char* const kFirstNames[] = {"Aino",  "Eero",  "Helmi", "Juha",  "Kaisa", "Lauri", "Maria",
                                   "Mikko", "Noora", "Olli",  "Pirjo", "Sami",  "Tiina", "Ville",
                                   "Anna",  "Peter", "Sofia", "Lukas", "Emma",  "Jonas"};
const char* const kLastNames[] = {
    "Virtanen", "Korhonen", "Nieminen", "Makinen",   "Hamalainen", "Laine", "Koskinen", "Heikkinen",
    "Jarvinen", "Lehtonen", "Berg",     "Lindqvist", "Schmidt",    "Weber", "Jensen",   "Novak"};
const char* const kCities[] = {"Helsinki", "Espoo",  "Tampere", "Turku",     "Oulu",    "Jyvaskyla",
                               "Lahti",    "Kuopio", "Vaasa",   "Stockholm", "Tallinn", "Hamburg"};
const char* const kAdjectives[] = {"Steel", "Oak",   "Compact", "Heavy", "Nordic", "Classic",
                                   "Smart", "Quiet", "Mini",    "Pro",   "Eco",    "Arctic"};
const char* const kNouns[] = {"Kettle", "Chair",       "Lamp",     "Drill", "Kayak", "Jacket",
                              "Router", "Sauna Stove", "Backpack", "Desk",  "Grill", "Bicycle"};
const char* const kCategories[] = {"Kitchen", "Furniture", "Lighting",    "Tools",
                                   "Outdoor", "Clothing",  "Electronics", "Garden"};
const char* const kNoteTexts[] = {"Called about delivery time",    "Prefers e-mail invoices",
                                  "Asked for a volume discount",   "Address changed",
                                  "Complained about a late order", "Interested in new products",
                                  "Pays always on time",           "Wants a catalogue by post"};

struct Date {
  int y, m, d;
};

// Converts a chrono day count into plain year, month and day integers for the format encoders.
Date ToDate(sys_days days) {
  year_month_day ymd{days};
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

sys_days Day(int y, int m, int d) {
  return sys_days{std::chrono::year{y} / std::chrono::month{static_cast<unsigned>(m)} /
                  std::chrono::day{static_cast<unsigned>(d)}};
}

// Uniform over every day from 1 January of fromYear to 31 December of toYear, both inclusive.
sys_days RandomDay(Random& r, int fromYear, int toYear) {
  sys_days a = Day(fromYear, 1, 1), b = Day(toYear, 12, 31);
  return a + std::chrono::days{r.Between(0, (b - a).count())};
}

// Code('C', 42, 5) gives "C00042".
std::string Code(char prefix, long n, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%c%0*ld", prefix, digits, n);
  return buf;
}

// Join({"a", "b"}) gives "a|b", and an empty list gives an empty string.
std::string Join(const std::vector<std::string>& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) out.push_back('|');
    out += fields[i];
  }
  return out;
}

// Inserts the records of one file in one batch.
class Loader {
 public:
  // Starts the batch only when the open returned a positive handle. ok() treats any handle of 0 or
  // below as unusable.
  explicit Loader(const std::string& path) : path_(path) {
    fh_ = OpenFile(path, "", false);
    if (fh_ > 0 && KVK_BeginBatch(fh_) != 0) Fail();
  }
  ~Loader() {
    if (fh_ > 0) KVK_close(fh_);
  }
  // Once the loader has failed, later records are ignored.
  void Add(const std::string& record) {
    if (!ok()) return;
    if (KVK_insert(fh_, record.data(), static_cast<int>(record.size())) < 0) Fail();
    ++count_;
  }
  // Commits the batch and prints the record count only if everything so far succeeded. The
  // destructor closes the handle either way.
  bool Finish() {
    if (ok() && KVK_EndBatch(fh_, 1) != 0) Fail();
    if (ok()) std::printf("  %-28s %ld records\n", path_.c_str(), count_);
    return ok();
  }
  bool ok() const { return fh_ > 0 && !failed_; }

 private:
  void Fail() {
    std::fprintf(stderr, "kvtool: %s: %s\n", path_.c_str(),
                 LibraryError(KVK_geterrno(fh_)).c_str());
    failed_ = true;
  }
  std::string path_;
  int fh_ = -1;
  long count_ = 0;
  bool failed_ = false;
};

// The values each record was written to hold, one tab-separated line per record
// in dictionary column order (\N for NULL), so that tests can check what the
// storage layer reads back. Written only when asked for.
class Expected {
 public:
  // With an empty dir no file is opened, and Row does nothing. Otherwise DIR/TABLE.tsv is
  // truncated and rewritten.
  Expected(const std::string& dir, const char* table) {
    if (!dir.empty()) out_.open(dir + "/" + table + ".tsv", std::ios::binary | std::ios::trunc);
  }
  void Row(const std::vector<std::string>& values) {
    if (!out_.is_open()) return;
    for (std::size_t i = 0; i < values.size(); ++i) out_ << (i ? "\t" : "") << values[i];
    out_ << '\n';
  }

 private:
  std::ofstream out_;
};

std::string DateText(const Date& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.y, d.m, d.d);
  return text;
}

// A scaled integer as decimal text: 12345 with 2 decimals is "123.45".
std::string Decimal(long long scaled, int decimals) {
  const bool negative = scaled < 0;
  std::string digits = std::to_string(negative ? -scaled : scaled);
  if (decimals > 0) {
    if (static_cast<int>(digits.size()) <= decimals)
      digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
  }
  return negative ? "-" + digits : digits;
}

// Keeps only ASCII digits. This matches what TextMasked produces from a phone number under the
// "(999) 999-9999" mask.
std::string Digits(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

struct Product {
  std::string code;
  long long priceCents;
};

// Every value comes from one fixed-seed generator in a fixed draw order. Adding, removing or
// reordering any r call changes every later record. With rows 100 there are 100 customers, 25
// products, 200 orders and 50 notes; rows 8 still gives 10 products.
bool Generate(const std::string& dir, long rows, const std::string& expectDir) {
  Random r(20240601);
  Expected expCustomers(expectDir, "CUSTOMERS"), expProducts(expectDir, "PRODUCTS"),
      expPrices(expectDir, "PRICES"), expOrders(expectDir, "ORDERS"),
      expLines(expectDir, "ORDERLINES"), expInvoices(expectDir, "INVOICES"),
      expNotes(expectDir, "NOTES");
  const std::string data = dir + "/data/";
  const long customers = rows;
  const long products = std::max(10L, std::min(rows / 4, 99999L));
  const long orders = 2 * rows;

  // Customers.
  Loader cust(data + "customers.kv");
  for (long i = 1; i <= customers; ++i) {
    std::string first = r.Pick(kFirstNames), last = r.Pick(kLastNames);
    std::string phone = "(" + std::to_string(r.Between(200, 989)) + ") " +
                        std::to_string(r.Between(100, 999)) + "-" +
                        std::to_string(r.Between(1000, 9999));
    Date joined = ToDate(RandomDay(r, 2010, 2023));
    std::string email = first + "." + last + "." + std::to_string(i) + "@example.com";
    for (char& c : email) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string city = r.Pick(kCities);
    // "1" nine times in ten, since only a draw of 0 makes the customer inactive.
    const char* active = r.Between(0, 9) ? "1" : "0";
    // Credit in cents, a multiple of 50000, so 0.00 to 25000.00 in steps of 500.00.
    const long long credit = r.Between(0, 50) * 50000;
    cust.Add(Join({Code('C', i, 5), Text(first + " " + last, 30), Text(city, 20),
                   TextMasked(phone, "(999) 999-9999"), DatePlain(joined.y, joined.m, joined.d, 8),
                   active, NumberPoint(credit, 2), Text(email, 40)}));
    // Holds the same values as the stored record, in readable forms: the full name, the phone
    // digits only, an ISO date and the decimal credit.
    expCustomers.Row({Code('C', i, 5), first + " " + last, city, Digits(phone), DateText(joined),
                      active, Decimal(credit, 2), email});
  }
  if (!cust.Finish()) return false;

  // Products and their price history.
  std::vector<Product> catalogue;
  Loader prod(data + "products.kv");
  Loader prices(data + "prices.kv");
  for (long i = 1; i <= products; ++i) {
    std::string code = Code('P', i, 5);
    long long price = r.Between(199, 150000);
    Date intro = ToDate(RandomDay(r, 2005, 2023));
    const std::string name = std::string(r.Pick(kAdjectives)) + " " + r.Pick(kNouns);
    const long long weight = r.Between(50, 95000);
    const unsigned stock = static_cast<unsigned>(r.Between(0, 5000));
    const std::string category = r.Pick(kCategories);
    // Fixed-width fields with no separator: 6 + 24 + 9 + 7 + 2 + 6 + 12 = 66 bytes. The price has
    // 2 implied decimals and the weight 3.
    prod.Add(Text(code, 6) + Text(name, 24) + NumberImplied(price, 9) +
             NumberPointRight(weight, 3, 7) + BinaryUnsigned(stock, 2) +
             DateOrmak(intro.y, intro.m, intro.d, 6) + Text(category, 12));
    expProducts.Row({code, name, Decimal(price, 2), Decimal(weight, 3), std::to_string(stock),
                     DateText(intro), category});
    catalogue.push_back({code, price});
    // History starts at 80% of the list price and rises 0–12% a year for 2022–2024. A price of
    // 10000 starts at 8000, and the 2022 value is between 8000 and 8960.
    long long history = price * 80 / 100;
    for (int year = 2022; year <= 2024; ++year) {
      history = history * r.Between(100, 112) / 100;
      const char* currency = r.Between(0, 4) ? "EUR" : "SEK";
      prices.Add(Join({code, DatePlain(year, 1, 1, 8), NumberImplied(history, 9), currency}));
      expPrices.Row({code, DateText({year, 1, 1}), Decimal(history, 2), currency});
    }
  }
  if (!prod.Finish() || !prices.Finish()) return false;

  // Orders with their lines and invoices.
  Loader ord(data + "orders.kv");
  Loader lines(data + "orderlines.kv");
  Loader inv(data + "invoices.kv");
  long invoiceNo = 10000;
  for (long i = 1; i <= orders; ++i) {
    std::string orderNo = Code('O', i, 7);
    std::string custNo = Code('C', r.Between(1, customers), 5);
    sys_days day = RandomDay(r, 2019, 2024);
    Date od = ToDate(day);
    // Orders before 2024 are "C" nine times in ten and "S" otherwise. Orders in 2024 are "O" two
    // times in three and "S" otherwise.
    const char* status =
        od.y < 2024 ? (r.Between(0, 9) ? "C" : "S") : (r.Between(0, 2) ? "O" : "S");
    long long total = 0;
    int lineCount = static_cast<int>(r.Between(1, 4));
    for (int l = 1; l <= lineCount; ++l) {
      const Product& p = catalogue[r.Next() % catalogue.size()];
      long long qty = r.Between(1, 20);
      // The discount is in tenths of a percent: one line in four gets 0.1–25.0%, the rest none.
      long long discountTenths = r.Between(0, 3) == 0 ? r.Between(1, 250) : 0;  // 0.1 %
      // Rounds half up to whole cents. Price 1999, quantity 3 and discount 25 give (1999·3·975 +
      // 500) / 1000 = 5847.
      long long amount = (p.priceCents * qty * (1000 - discountTenths) + 500) / 1000;
      total += amount;
      lines.Add(Join({orderNo, TextRight(std::to_string(l), 3, '0'), p.code, NumberImplied(qty, 5),
                      NumberImplied(discountTenths, 4), NumberPointRight(amount, 2, 10),
                      BinarySigned(p.priceCents, 4)}));
      expLines.Row({orderNo, std::to_string(l), p.code, std::to_string(qty),
                    Decimal(discountTenths, 1), Decimal(amount, 2), Decimal(p.priceCents, 2)});
    }
    // The eight-character order number is prepended with no '|' before the customer number; the
    // remaining fields are joined.
    ord.Add(orderNo +
            Join({custNo, DateSsi(od.y, od.m, od.d), status, NumberPointRight(total, 2, 12)}));
    expOrders.Row({orderNo, custNo, DateText(od), status, Decimal(total, 2)});
    // Open ("O") orders get no invoice. Invoice numbers are taken only for invoiced orders,
    // starting at 10001.
    if (*status == 'O') continue;
    // The invoice date is 0–3 days after the order, and the due date is 30 days after the order.
    Date invDate = ToDate(day + std::chrono::days{r.Between(0, 3)});
    sys_days due = day + std::chrono::days{30};
    Date dueDate = ToDate(due);
    // Unpaid invoices keep four blanks as the paid date and \N in the expected file, and their
    // balance is the full total.
    std::string paid = "    ";
    std::string paidText = "\\N";
    long long balance = total;
    // For completed orders the paid date is 5–30 days after the order. The balance is 0, except
    // one in twenty, which is overpaid by 1.00–50.00.
    if (*status == 'C') {
      Date pd = ToDate(due - std::chrono::days{r.Between(0, 25)});
      paid = DatePack(pd.y, pd.m, pd.d, 4);
      paidText = DateText(pd);
      balance = r.Between(0, 19) == 0 ? -r.Between(100, 5000) : 0;  // some overpaid
    }
    // The invoice number is right-aligned in 8 blanks, and the due date is stored as days since 1
    // January 1970.
    inv.Add(Join({TextRight(std::to_string(++invoiceNo), 8, ' '), orderNo,
                  DatePlain(invDate.y, invDate.m, invDate.d, 8),
                  DateJulian(dueDate.y, dueDate.m, dueDate.d, 1970), paid, NumberImplied(total, 10),
                  NumberSignLast(balance, 11)}));
    expInvoices.Row({std::to_string(invoiceNo), orderNo, DateText(invDate), DateText(dueDate),
                     paidText, Decimal(total, 2), Decimal(balance, 2)});
  }
  if (!ord.Finish() || !lines.Finish() || !inv.Finish()) return false;

  // Notes: fixed 80-byte records padded with NULs.
  Loader notes(data + "notes.kv");
  // Half as many notes as rows, at least one. Each record is padded with NULs to 80 bytes after
  // the expected row is written.
  for (long i = 1; i <= std::max(1L, rows / 2); ++i) {
    const std::string customer = Code('C', r.Between(1, customers), 5);
    const std::string text = r.Pick(kNoteTexts);
    std::string rec = Join({Code('N', i, 5), customer, text});
    expNotes.Row({Code('N', i, 5), customer, text});
    rec.resize(80, '\0');
    notes.Add(rec);
  }
  return notes.Finish();
}

}  // namespace

// Validates --rows and creates DIR/data. It refuses to replace anything the sample did not make,
// then writes the dictionary and ini file, creates the tables and fills them.
int CmdGenSample(const Args& args) {
  if (args.positional.size() != 1) return 2;
  const std::string dir = args.positional[0];
  long rows = 0;
  // Customer numbers are "C" and five digits (a 6-byte key): at most 99999.
  if (!ParseNumber(args.Get("rows", "100"), 1, kMaxSampleRows, &rows)) {
    std::fprintf(stderr, "kvtool: --rows must be a whole number from 1 to %ld\n", kMaxSampleRows);
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(dir + "/data", ec);
  if (ec) {
    std::fprintf(stderr, "kvtool: cannot make %s/data: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  const std::string ddf = dir + "/korvala.ddf";
  // Every file the sample writes must be missing, or --force given; even with
  // --force, only keyed files are replaced in data/.
  std::vector<std::string> made = {ddf, dir + "/extra.ini"};
  for (const char* name : kSampleDataFiles) made.push_back(dir + "/data/" + name);
  for (const std::string& file : made) {
    // symlink_status does not follow links, so a symlink at one of these paths is refused rather
    // than written through.
    auto type = std::filesystem::symlink_status(file, ec).type();
    if (type == std::filesystem::file_type::not_found) continue;
    if (!args.Has("force")) {
      std::fprintf(stderr, "kvtool: %s exists (use --force to replace the sample)\n", file.c_str());
      return 1;
    }
    // Names ending in ".kv" must also carry the keyed-file magic. The dictionary and ini file only
    // need to be regular files.
    bool keyed = file.size() > 3 && file.compare(file.size() - 3, 3, ".kv") == 0;
    if (type != std::filesystem::file_type::regular || (keyed && !kv::HasKeyedFileMagic(file))) {
      std::fprintf(stderr, "kvtool: %s is not a file the sample made; refusing to replace it\n",
                   file.c_str());
      return 1;
    }
  }
  // The dictionary is written before CreateTables reads it from ddf.
  std::ofstream(ddf, std::ios::binary | std::ios::trunc) << kSampleDictionary;
  std::ofstream(dir + "/extra.ini", std::ios::binary | std::ios::trunc) << kSampleIniFile;
  // A nonzero status from CreateTables is returned unchanged, and nothing is generated.
  if (int status = CreateTables(ddf, {}, "", true, true)) return status;
  std::printf("sample database in %s (%ld rows)\n", dir.c_str(), rows);
  const std::string expectDir = args.Get("expect", "");
  if (!expectDir.empty()) std::filesystem::create_directories(expectDir, ec);
  return Generate(dir, rows, expectDir) ? 0 : 1;
}

}  // namespace rz::tools
