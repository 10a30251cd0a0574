// The sample database read through the storage layer: every table opens with
// its column types and keys, every column of every row reads back as the value
// the generator wrote (kvtool gen-sample --expect), and key ranges over the
// sample's keys (descending, external, right-justified, date-encoded, filtered)
// return what a full scan filtered the same way returns.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/isam/storage_fixture.h"
#include "tests/unit/scratch.h"

namespace rz {
namespace {

using test::Row;

// Checks the generated sample database against the tab-separated expectation files that kvtool
// writes beside it. The suite generates the sample once in SetUpTestSuite, and each test then
// opens its own session on it through StorageFixture and reads rows as text with Scan. Row
// comparison ignores order: ExpectSameRows pairs each expected row with one unused read row, and
// SameValue ignores trailing blanks and numeric formatting. The range test restricts one table
// handle with ISAMRestrict, filters a full scan of a second handle in the test by the same
// conditions, and compares the two as sorted row keys.
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Texts equal after trailing blanks, or numbers equal as numbers.
bool SameValue(const std::string& got, const std::string& want) {
  // Trailing blanks go first, so a fixed-width value "AB   " equals "AB" before any numeric
  // parsing.
  const std::string a = TrimRight(got), b = TrimRight(want);
  if (a == b) return true;
  char* endA = nullptr;
  char* endB = nullptr;
  // Both texts must parse to their end (the end pointer at the terminator), so "12abc" never
  // counts as 12. The empty checks matter because strtod on "" returns 0 with the end pointer at
  // the terminator, so without them "" would equal "0". The tolerance is relative: for y = 1000
  // the allowed difference is 1e-9 * 1000 = 1e-6.
  const double x = std::strtod(a.c_str(), &endA), y = std::strtod(b.c_str(), &endB);
  return !a.empty() && !b.empty() && *endA == '\0' && *endB == '\0' &&
         std::fabs(x - y) <= 1e-9 * std::max(1.0, std::fabs(y));
}

// Joins each trimmed value with a trailing tab, so {"C1 ", "X"} gives "C1\tX\t". It serves as a
// whole-row identity for sorting and in failure messages.
std::string Key(const Row& row) {
  std::string key;
  for (const auto& v : row) key += TrimRight(v) + "\t";
  return key;
}

// The sample path and the expectation path are static, so kvtool runs once per suite, while SetUp
// gives every test a fresh session through the fixture.
class SampleReadTest : public test::StorageFixture {
 protected:
  static void SetUpTestSuite() {
    sample_ = test::ScratchDir("sample");
    expect_ = sample_ + "/expected";
    // A nonzero kvtool exit status fails the suite setup, and every test then has no data to read.
    ASSERT_EQ(test::RunKvtool("gen-sample " + sample_ + " --rows 60 --expect " + expect_), 0);
  }
  static void TearDownTestSuite() { test::RemoveScratchDir(sample_); }
  // The definition file extra.ini is passed with the data directory, and tables such as CUSTCODES
  // are looked up through it.
  void SetUp() override { OpenSession(sample_, sample_ + "/extra.ini"); }

  // Reads <expect_>/<table>.tsv and splits each line on tabs. A missing file gives an empty vector
  // rather than an error.
  static std::vector<Row> Expected(const std::string& table) {
    std::vector<Row> rows;
    std::ifstream in(expect_ + "/" + table + ".tsv");
    std::string line;
    while (std::getline(in, line)) {
      Row row;
      std::stringstream fields(line);
      std::string field;
      while (std::getline(fields, field, '\t')) row.push_back(field);
      rows.push_back(row);
    }
    return rows;
  }

  // Every expected row is read back exactly once, value by value.
  void ExpectSameRows(const std::string& table, const std::vector<Row>& got,
                      const std::vector<Row>& want) {
    // The counts must match first, so one missing row and one extra row cannot cancel each other
    // out.
    ASSERT_EQ(got.size(), want.size()) << table;
    std::multimap<std::string, Row> byFirst;
    // Read rows are indexed by their first two trimmed columns, so each expected row is compared
    // only with candidates that share that pair. The multimap keeps duplicates, and every row
    // needs at least two columns.
    for (const Row& row : got) byFirst.emplace(TrimRight(row[0]) + "|" + TrimRight(row[1]), row);
    for (const Row& row : want) {
      bool found = false;
      auto range = byFirst.equal_range(TrimRight(row[0]) + "|" + TrimRight(row[1]));
      for (auto it = range.first; it != range.second; ++it) {
        // A row of another width is skipped as a candidate; it is not treated as a failure.
        if (it->second.size() != row.size()) continue;
        bool same = true;
        for (std::size_t c = 0; c < row.size(); ++c)
          same = same && SameValue(it->second[c], row[c]);
        if (same) {
          // Erasing the matched row lets each read row satisfy at most one expected row, so two
          // equal expected rows need two equal rows read back.
          byFirst.erase(it);
          found = true;
          break;
        }
      }
      EXPECT_TRUE(found) << table << ": no row read back as " << Key(row);
    }
  }

  // The sample directory and its expected/ subdirectory, set once in SetUpTestSuite.
  static std::string sample_, expect_;
};
std::string SampleReadTest::sample_, SampleReadTest::expect_;

TEST_F(SampleReadTest, EveryColumnOfEveryRowReadsBackAsWritten) {
  // COMPANY is left out of this loop and checked below by its single row instead.
  for (const char* table :
       {"CUSTOMERS", "PRODUCTS", "PRICES", "ORDERS", "ORDERLINES", "INVOICES", "NOTES"}) {
    TableRecord* t = Open(table);
    ASSERT_NE(t, nullptr) << table;
    // The fixture keeps every opened table and closes it in TearDown, so the loop needs no close.
    ExpectSameRows(table, Scan(t), Expected(table));
  }
  TableRecord* company = Open("COMPANY");
  ASSERT_NE(company, nullptr);
  const auto rows = Scan(company);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(TrimRight(rows[0][0]), "Korvala Demo Oy");
  EXPECT_EQ(TrimRight(rows[0][2]), "FI");
}

// keyLevel values are compared as numbers. In table_open_test, 4 goes with the primary key column,
// 3 with a unique alternate key and 2 with a key that allows duplicates.
TEST_F(SampleReadTest, ColumnTypesAndKeys) {
  struct Expect {
    const char* table;
    const char* column;
    std::int16_t sqlType;
    std::int16_t keyLevel;
  };
  const Expect cases[] = {
      {"CUSTOMERS", "CUSTNO", SQL_CHAR, 4},  {"CUSTOMERS", "EMAIL", SQL_CHAR, 3},
      {"CUSTOMERS", "NAME", SQL_CHAR, 2},    {"CUSTOMERS", "JOINED", SQL_DATE, 1},
      {"CUSTOMERS", "ACTIVE", SQL_BIT, 1},   {"CUSTOMERS", "CREDIT", SQL_DECIMAL, 1},
      {"PRODUCTS", "STOCK", SQL_DECIMAL, 1}, {"PRODUCTS", "PRICE", SQL_DECIMAL, 2},
      {"ORDERS", "ORDERNO", SQL_CHAR, 4},    {"ORDERS", "ORDDATE", SQL_DATE, 2},
      {"ORDERLINES", "LINENO", SQL_CHAR, 4}, {"INVOICES", "DUEDATE", SQL_DATE, 2},
  };
  for (const auto& c : cases) {
    TableRecord* t = Open(c.table);
    ASSERT_NE(t, nullptr);
    // Columns are found by exact name, and an absent one stops the test with table.column in the
    // message.
    const auto it = std::find_if(t->columns.begin(), t->columns.end(),
                                 [&](const ColumnDescriptor& d) { return d.name == c.column; });
    ASSERT_NE(it, t->columns.end()) << c.table << "." << c.column;
    EXPECT_EQ(it->sqlType, c.sqlType) << c.table << "." << c.column;
    EXPECT_EQ(it->keyLevel, c.keyLevel) << c.table << "." << c.column;
  }
  TableRecord* orders = Open("ORDERS");
  // The primary key of ORDERS is 8 bytes long and begins at column 0.
  EXPECT_EQ(orders->def->primaryKeyLength, 8);
  EXPECT_EQ(orders->columns[0].primaryKeySeq, 1);
  TableRecord* codes = Open("CUSTCODES");  // from the IniFile, sharing storage
  ASSERT_NE(codes, nullptr);
  EXPECT_EQ(codes->def->sharedColumns, 1);
  // With one shared column, every CUSTCODES row must read the same text in columns 0 and 1.
  for (const Row& row : Scan(codes)) EXPECT_EQ(row[0], row[1]);
}

// All of a case's conditions go to one ISAMRestrict call together. Each op is a kOp constant and
// is also used below as an index into holds.
struct RangeCase {
  const char* table;
  std::vector<std::tuple<const char*, int, std::string>> conditions;  // column, op, value
};

TEST_F(SampleReadTest, KeyRangesMatchFilteredScans) {
  // Values taken from the data so that the ranges are not empty.
  const auto customers = Expected("CUSTOMERS");
  const auto orders = Expected("ORDERS");
  const auto invoices = Expected("INVOICES");
  const auto lines = Expected("ORDERLINES");
  // Rows 7, 3 and 4 must exist in the generated files, and their columns 2 and 1 serve as the CITY
  // and NAME values.
  const std::string someCity = customers[7][2], someName = customers[3][1];
  const std::string invoiceNo = invoices[4][0];
  // The customer with the most orders and the middle one of their order dates;
  // an order with at least two lines.
  std::map<std::string, std::vector<std::string>> datesByCustomer;
  // Groups the ORDERS values of column 2 by column 1; these are the values the CUSTNO and ORDDATE
  // cases use.
  for (const Row& row : orders) datesByCustomer[row[1]].push_back(row[2]);
  std::string someCustomer;
  // Only a strictly larger count replaces the current pick, so ties keep the customer that comes
  // first in map order. Here operator[] only reads keys that already exist, so the map does not
  // grow while it is iterated.
  for (const auto& [customer, dates] : datesByCustomer)
    if (someCustomer.empty() || dates.size() > datesByCustomer[someCustomer].size())
      someCustomer = customer;
  std::vector<std::string> dates = datesByCustomer[someCustomer];
  std::sort(dates.begin(), dates.end());
  // After sorting, the middle index splits the dates. With five distinct dates, index 2 leaves two
  // dates below it and three at or above it, so both ORDDATE ranges are non-empty.
  const std::string orderDate = dates[dates.size() / 2];
  std::string someOrder;
  // The last line in file order whose column 1 is "2" wins. If there is none, someOrder stays
  // empty, and the EXPECT_FALSE(want.empty()) check below reports the ORDERNO cases.
  for (const Row& row : lines)
    if (row[1] == "2") someOrder = row[0];
  const std::vector<RangeCase> cases = {
      {"CUSTOMERS", {{"CUSTNO", kOpEqual, "C00007"}}},
      {"CUSTOMERS", {{"CUSTNO", kOpGreaterEqual, "C00010"}, {"CUSTNO", kOpLess, "C00020"}}},
      {"CUSTOMERS", {{"NAME", kOpEqual, someName}}},
      {"CUSTOMERS", {{"CITY", kOpEqual, someCity}}},
      {"CUSTOMERS", {{"CITY", kOpEqual, someCity}, {"NAME", kOpGreater, "L"}}},
      {"ORDERS", {{"ORDERNO", kOpEqual, someOrder}}},
      {"ORDERS", {{"CUSTNO", kOpEqual, someCustomer}}},
      {"ORDERS", {{"CUSTNO", kOpEqual, someCustomer}, {"ORDDATE", kOpGreaterEqual, orderDate}}},
      {"ORDERS", {{"CUSTNO", kOpEqual, someCustomer}, {"ORDDATE", kOpLess, orderDate}}},
      {"ORDERS", {{"STATUS", kOpEqual, "O"}}},
      {"ORDERLINES", {{"ORDERNO", kOpEqual, someOrder}, {"LINENO", kOpEqual, "2"}}},
      {"INVOICES", {{"INVNO", kOpEqual, invoiceNo}}},
      {"INVOICES", {{"DUEDATE", kOpGreaterEqual, "2022-01-01"}}},
      {"INVOICES", {{"DUEDATE", kOpLess, "2021-06-15"}}},
      {"PRICES", {{"PRODNO", kOpEqual, "P00003"}}},
      {"PRICES", {{"CURRENCY", kOpEqual, "SEK"}}},  // filtered by the library
      {"NOTES", {{"NOTENO", kOpEqual, "N00003"}}},
      {"NOTES", {{"CUSTNO", kOpLessEqual, "C00010"}}},
  };
  for (const RangeCase& c : cases) {
    // Two handles on one table: full is the unrestricted reference and ranged carries the
    // restriction, so neither scan moves the other's position.
    TableRecord* full = Open(c.table);
    TableRecord* ranged = Open(c.table);
    ASSERT_NE(ranged, nullptr);
    std::vector<RestrictionArg> args;
    std::vector<int> columns;
    for (const auto& [name, op, value] : c.conditions) {
      const auto it = std::find_if(ranged->columns.begin(), ranged->columns.end(),
                                   [&](const ColumnDescriptor& d) { return d.name == name; });
      ASSERT_NE(it, ranged->columns.end()) << name;
      // A column's position among the descriptors is also its index into each Row that Scan
      // returns.
      const int column = static_cast<int>(it - ranged->columns.begin());
      columns.push_back(column);
      // DATE columns pass their "YYYY-MM-DD" text as SQL_C_DATE and all other columns pass
      // SQL_C_CHAR. The pointer refers into c.conditions, which outlives args.
      const bool date = it->sqlType == SQL_DATE;
      args.push_back({column, op, static_cast<SQLSMALLINT>(date ? SQL_C_DATE : SQL_C_CHAR),
                      value.c_str(), static_cast<int>(value.size())});
    }
    // A return of 3 is tolerated here only so that the result can still be compared. The check at
    // the end requires 0 from every case except PRICES by CURRENCY.
    const ErrorCode rc = ISAMRestrict(ranged, static_cast<int>(args.size()), args.data());
    ASSERT_TRUE(rc == 0 || rc == 3) << c.table;
    std::vector<Row> want;
    for (const Row& row : Scan(full)) {
      bool keep = true;
      for (std::size_t i = 0; i < args.size(); ++i) {
        std::string v = TrimRight(row[static_cast<std::size_t>(columns[i])]);
        std::string w = TrimRight(std::get<2>(c.conditions[i]));
        // Right-justified numbers compare by value width; pad both to the same width.
        if (std::string(std::get<0>(c.conditions[i])) == "INVNO" ||
            std::string(std::get<0>(c.conditions[i])) == "LINENO") {
          // For right-justified numbers, leading blanks and zeros are stripped on both sides, so "
          // 12" and "0012" both compare as "12". An all-zero "000" becomes "", because
          // find_first_not_of returns npos.
          v.erase(0, v.find_first_not_of(" 0"));
          w.erase(0, w.find_first_not_of(" 0"));
        }
        const int cmp = v.compare(w);
        // The array maps op values 1 to 6 to equal, not equal, <=, <, >= and >, and index 0 never
        // keeps a row.
        const bool holds[] = {false, cmp == 0, cmp != 0, cmp <= 0, cmp<0, cmp >= 0, cmp> 0};
        keep = keep && holds[args[i].op];
      }
      if (keep) want.push_back(row);
    }
    // The two results are compared as sorted Key strings, so row order from the restricted scan
    // does not matter, but duplicates do.
    const std::vector<Row> got = Scan(ranged);
    // An empty reference means the chosen value missed the data, which would make the equality
    // check below pass for nothing.
    EXPECT_FALSE(want.empty()) << c.table << " " << std::get<0>(c.conditions[0]);
    std::vector<std::string> a, b;
    for (const Row& r : got) a.push_back(Key(r));
    for (const Row& r : want) b.push_back(Key(r));
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << c.table << " " << std::get<0>(c.conditions[0]) << " rc " << rc;
    // Only PRICES by CURRENCY may end with a code other than 0; its rows must still match the
    // filtered scan.
    if (std::string(c.table) != "PRICES" ||
        std::get<0>(c.conditions[0]) != std::string("CURRENCY")) {
      EXPECT_EQ(rc, 0) << c.table << " " << std::get<0>(c.conditions[0]);
    }
  }
}

TEST_F(SampleReadTest, DictionaryFilterSelectsTheOpenOrders) {
  TableRecord* open = Open("OPENORDERS");
  // No restriction arguments are given, so any filtering of OPENORDERS comes from its dictionary
  // definition.
  ASSERT_EQ(ISAMRestrict(open, 0, nullptr), 0);
  const auto rows = Scan(open);
  std::size_t expected = 0;
  // The bool adds 1 for each ORDERS row whose column 3 is "O".
  for (const Row& row : Expected("ORDERS")) expected += row[3] == "O";
  EXPECT_EQ(rows.size(), expected);
  for (const Row& row : rows) EXPECT_EQ(row[3], "O");
}

}  // namespace
}  // namespace rz
