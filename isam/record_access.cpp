// Reading a table: key sorts and key ranges, scans and their reads. Restrictions
// become a range of keys [keyMin, keyMax] on the best key; files of type 6 also
// filter records in the library. Keys are given to the library in natural form;
// the library stores descending segments inverted and compares bounds in that
// stored order, so a descending segment takes its lower value bound in keyMax and
// its upper value bound in keyMin.
#include "isam/record_access.h"

#include "config/debug_log.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "isam/column_types.h"
#include "isam/date_field.h"
#include "isam/field_value.h"
#include "isam/record_layout.h"
#include "kvlio/kvlio.h"

namespace rz {
namespace {

constexpr int kMaskDataCharacters = 5;  // "AaXx9" hold data; other mask characters are literals

bool IsMaskData(char m) {
  return std::memchr("AaXx9", m, kMaskDataCharacters) != nullptr;
}

// Columns whose unused bytes in a key are blanks.
bool BlankFilled(const ColumnDef& c) {
  return c.type == 'S' || c.subtype == 'P' || c.subtype == 'S' || c.subtype == 'L';
}

std::string Printable(const std::uint8_t* bytes, std::size_t length) {
  std::string out;
  for (std::size_t i = 0; i < length; ++i)
    out += (bytes[i] >= 32 && bytes[i] < 127) ? static_cast<char>(bytes[i]) : '.';
  return out;
}

// Text up to the first NUL, as a C string would print it.
std::string AsText(const char* bytes, int length) {
  return std::string(bytes, strnlen(bytes, static_cast<std::size_t>(std::max(length, 0))));
}

void Put16(std::vector<std::uint8_t>* out, int value) {
  out->push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
  out->push_back(static_cast<std::uint8_t>(value & 0xFF));
}

const ColumnDef& ColumnOf(const TableRecord* t, int column) {
  return *t->fieldSlots[static_cast<std::size_t>(t->columns[column].fieldSlot)].column;
}

// Prepares a restriction value for the key: mask literals removed, cut to the
// column, right-justified, dates in their stored form.
bool PrepareKeyValue(const TableRecord* t, const ColumnDef& c, const RestrictionArg& r,
                     std::string* out) {
  std::string value = r.value ? std::string(r.value, static_cast<std::size_t>(r.length)) : "";
  if (c.type == 'D') {
    std::uint8_t bytes[256];
    std::size_t n = 0;
    if (c.length > static_cast<int>(sizeof bytes) || EncodeDateField(c, value, bytes, &n) != 0)
      return false;
    value.assign(reinterpret_cast<const char*>(bytes), n);
  }
  if (c.type == 'S' && !c.mask.empty() && t->def->keyInfo &&
      t->def->keyInfo->fileInfo.fileType != kKvFileTypeFiltered) {
    std::string kept;
    for (std::size_t i = 0; i < value.size(); ++i)
      if (i >= c.mask.size() || IsMaskData(c.mask[i])) kept += value[i];
    value = kept;
  }
  if (static_cast<int>(value.size()) > c.length) value.resize(static_cast<std::size_t>(c.length));
  if ((c.justification & kColumnRightJustified) && static_cast<int>(value.size()) < c.length)
    value.insert(0, static_cast<std::size_t>(c.length) - value.size(), c.fillChar);
  *out = value;
  return true;
}

struct KeyRange {
  std::vector<std::uint8_t> min, max;
  int match = 0;
  bool boundary = false;  // the walk ended exactly at a segment boundary
  bool usedValues = false;
};

// Writes a column's lower and upper value bounds at p; a descending segment
// takes them the other way round.
void WriteBounds(KeyRange* range, int p, bool descending, const std::vector<std::uint8_t>* lower,
                 const std::vector<std::uint8_t>* upper) {
  if (descending) std::swap(lower, upper);
  if (lower) std::copy(lower->begin(), lower->end(), range->min.begin() + p);
  if (upper) std::copy(upper->begin(), upper->end(), range->max.begin() + p);
}

// Walks one key's segments and fixes as many leading key bytes as the
// restrictions and dictionary filters allow.
KeyRange WalkKey(const TableRecord* t, const KeyDesc& key, int count, const RestrictionArg* r) {
  KeyRange range;
  const int size = t->keySize;
  range.min.assign(static_cast<std::size_t>(size), 0x00);
  range.max.assign(static_cast<std::size_t>(size), 0xFF);
  // Unbounded descending bytes: natural 0xFF below, 0x00 above.
  int at = 0;
  const SegmentDesc* seg = key.firstSegment;
  for (int s = 0; s < key.segmentCount && seg; ++s, seg = seg->next) {
    if (seg->flags & kSegmentDescending)
      for (int i = at; i < at + seg->length && i < size; ++i) {
        range.min[static_cast<std::size_t>(i)] = 0xFF;
        range.max[static_cast<std::size_t>(i)] = 0x00;
      }
    at += seg->length;
  }

  const bool trim = t->def->trimFlag != 0;
  int p = 0;
  seg = key.firstSegment;
  for (int s = 0; s < key.segmentCount && seg; ++s, seg = seg->next) {
    const bool descending = (seg->flags & kSegmentDescending) != 0;
    int position = seg->offset;
    const int segmentEnd = seg->offset + seg->length;
    while (position < segmentEnd) {
      int column = -1;
      for (int i = 0; i < static_cast<int>(t->columns.size()); ++i)
        if (ColumnAtSegment(ColumnOf(t, i), *seg, position, trim)) {
          column = i;
          break;
        }
      if (column < 0) return range;
      const ColumnDef& c = ColumnOf(t, column);
      const int room = std::min({c.length, segmentEnd - position, size - p});
      if (room <= 0) return range;
      bool applied = false;

      if (c.filterOp == '<' || c.filterOp == '=' || c.filterOp == '>') {
        std::vector<std::uint8_t> v(c.filterValue.begin(), c.filterValue.end());
        if (static_cast<int>(v.size()) > room) v.resize(static_cast<std::size_t>(room));
        WriteBounds(&range, p, descending, c.filterOp == '<' ? nullptr : &v,
                    c.filterOp == '>' ? nullptr : &v);
        applied = true;
      } else {
        for (int i = 0; i < count; ++i) {
          const RestrictionArg& ri = r[i];
          if (ri.column != column || ri.op == kOpNotEqual || ri.op < kOpEqual || ri.op > kOpGreater)
            continue;
          if (ri.cType != SQL_C_CHAR && ri.cType != SQL_C_DATE && ri.cType != SQL_C_TYPE_DATE)
            continue;
          std::string value;
          if (!PrepareKeyValue(t, c, ri, &value)) continue;
          const int length = std::min(static_cast<int>(value.size()), room);
          const std::uint8_t fillLow = BlankFilled(c) ? ' ' : 0x00;
          const bool lowerBound =
              ri.op == kOpEqual || ri.op == kOpGreaterEqual || ri.op == kOpGreater;
          const bool upperBound = ri.op == kOpEqual || ri.op == kOpLessEqual || ri.op == kOpLess;
          std::vector<std::uint8_t> lower, upper;
          if (lowerBound) {
            lower.assign(static_cast<std::size_t>(room), fillLow);
            std::memcpy(lower.data(), value.data(), static_cast<std::size_t>(length));
            if (ri.op == kOpGreater && length == c.length)
              ++lower[static_cast<std::size_t>(length - 1)];
          }
          if (upperBound) {
            // The rest of the column above the value: the mask's zero or blanks
            // for text, else 0x00 when the segment goes on past the column.
            std::uint8_t fillHigh = 0xFF;
            if (BlankFilled(c))
              fillHigh = c.mask.empty() ? ' ' : '0';
            else if (position + c.length < segmentEnd)
              fillHigh = 0x00;
            upper.assign(static_cast<std::size_t>(room), fillHigh);
            std::memcpy(upper.data(), value.data(), static_cast<std::size_t>(length));
            if (ri.op == kOpLess && BlankFilled(c)) {
              // Text compares blank-padded: the largest key below the value is the
              // padded value with its last byte lowered (borrowing to the left),
              // not the value's own last byte lowered, which would drop "AB" from
              // a range below "B".
              for (int pos = room - 1; pos >= 0; --pos)
                if (upper[static_cast<std::size_t>(pos)]-- != 0) break;
            } else if (ri.op == kOpLess && length > 0) {
              --upper[static_cast<std::size_t>(length - 1)];
            }
          }
          WriteBounds(&range, p, descending, lowerBound ? &lower : nullptr,
                      upperBound ? &upper : nullptr);
          applied = true;
          range.usedValues = true;
        }
      }
      if (!applied) return range;
      p += c.length;
      position += c.length;
      range.match = p;
      range.boundary = position >= segmentEnd;
    }
  }
  return range;
}

// Whether the library can judge a restriction from the stored bytes alone. It
// compares text blank-padded and numbers read from the stored text, without the
// dictionary: masked, right-justified or date text, and numbers with implied
// decimals, would compare the wrong bytes and drop records, so those are left to
// the WHERE condition.
bool LibraryCanFilter(const ColumnDef& c, const RestrictionArg& r) {
  if (!r.value) return false;
  if (r.cType == SQL_C_CHAR)
    return c.type == 'S' && c.mask.empty() && c.dateFormat.empty() &&
           !(c.justification & kColumnRightJustified);
  if (r.cType == SQL_C_DOUBLE && r.length == sizeof(double))
    return c.type == 'N' && c.decimals == 0 && c.subtype != 'B' && c.subtype != 'I' &&
           c.subtype != '8';
  return false;
}

// Hands the restrictions of a filtered file (type 6) to the library.
void SetLibraryFilter(TableRecord* t, int count, const RestrictionArg* r) {
  t->restrictionCount = 0;
  for (int i = 0; i < count && t->restrictionCount < kMaxRestrictions; ++i) {
    const ColumnDef& c = ColumnOf(t, r[i].column);
    if (!LibraryCanFilter(c, r[i])) continue;
    Restriction& k = t->restrictions[t->restrictionCount++];
    k.field = c.field;
    k.offset = c.offset;
    k.length = c.length;
    k.op = r[i].op;
    k.valueType = r[i].cType;
    k.value.assign(r[i].value, static_cast<std::size_t>(r[i].length));
  }
  (void)KVK_PutRestrictInfo(t->fh, -1, nullptr);
  for (int i = 0; i < t->restrictionCount; ++i) {
    const Restriction& k = t->restrictions[i];
    std::vector<std::uint8_t> block;
    Put16(&block, k.field);
    Put16(&block, k.offset);
    Put16(&block, k.length);
    Put16(&block, k.op | (k.valueType == SQL_C_DOUBLE ? kKvCompareDouble : 0));
    Put16(&block, static_cast<int>(k.value.size()));
    block.insert(block.end(), k.value.begin(), k.value.end());
    (void)KVK_PutRestrictInfo(t->fh, t->keyNo, block.data());
  }
  t->libraryFilter = t->restrictionCount > 0;
}

// The leading bytes of keyMin a scan seeks to: trailing NUL bytes removed (and
// trailing blanks with StripTrailingSpaces).
std::vector<std::uint8_t> ScanPrefix(const TableRecord* t) {
  if (t->restrictState != 1) return {};
  std::vector<std::uint8_t> prefix(t->keyMin.begin(), t->keyMin.begin() + t->matchCount);
  while (!prefix.empty() &&
         (prefix.back() == 0 || (t->session->stripTrailingSpaces && prefix.back() == ' ')))
    prefix.pop_back();
  return prefix;
}

// Keeps the record just read as the current one.
ErrorCode TakeRecord(TableRecord* t, int length, bool reread) {
  if (length < 0) return 0;
  if (t->keyBufferSize == 0 || (t->def && t->def->trimFlag))
    while (length > 0 && t->Current().bytes[static_cast<std::size_t>(length - 1)] == 0) --length;
  t->recordLength = length;
  t->Current().length = length;
  if (reread)
    ++t->reReads;
  else
    ++t->fileReads;
  ++t->rowCounter;
  t->slotsValid = false;
  LocateFields(t);
  return 0;
}

int ReadFlags(const TableRecord* t) {
  return (t->libraryFilter ? kKvReadFilter : 0) | RemoteReadFlags(t->session, t->def, t->context);
}

}  // namespace

ErrorCode FileError(TableRecord* table) {
  const ErrorCode rc = SessionError(table->session, LibraryMessage(KVK_geterrno(table->fh)));
  TakeLibraryDetail(table->session);
  return rc;
}

ErrorCode ISAMSortByKey(TableRecord* t, int columnCount, const int* columns,
                        const bool* descending) {
  if (t->pseudo || !t->def || t->def->keyless || t->columns.empty() || columnCount == 0)
    return kMsgNotSupported;
  const KeyInfo* info = t->def->keyInfo;
  if (!info) return kMsgNotSupported;
  SessionLog(t->session, true, "<%s> Sort check for %d columns.  First to check is col#%d (%s)",
             t->name.c_str(), columnCount, columns[0] + 1,
             t->columns[static_cast<std::size_t>(columns[0])].name.c_str());
  const bool trim = t->def->trimFlag != 0;
  const int fixedKey = t->restrictState != 0 ? t->keyNo - 1 : -1;
  for (int k = info->highestKey; k >= 0; --k) {
    if (fixedKey >= 0 && k != fixedKey) continue;
    const KeyDesc* key = KeyAt(info, k);
    if (!key) continue;
    int matched = 0;
    const SegmentDesc* seg = key->firstSegment;
    for (int s = 0; s < key->segmentCount && seg && matched < columnCount; ++s, seg = seg->next) {
      int position = seg->offset;
      const int segmentEnd = seg->offset + seg->length;
      const bool segDescending = (seg->flags & kSegmentDescending) != 0;
      while (position < segmentEnd && matched < columnCount) {
        const ColumnDef& c = ColumnOf(t, columns[matched]);
        if (!ColumnAtSegment(c, *seg, position, trim) || descending[matched] != segDescending)
          break;
        position += c.length;
        ++matched;
      }
      if (position < segmentEnd) break;  // a segment only partly covered ends the key
    }
    if (matched == columnCount) {
      t->sortState = 2;
      t->keyNo = k + 1;
      SessionLog(t->session, false, "<%s> Sort using key=%d", t->name.c_str(), k);
      return 0;
    }
  }
  return kMsgNotSupported;
}

ErrorCode ISAMRestrict(TableRecord* t, int count, const RestrictionArg* r) {
  if (t->pseudo || !t->def || !t->def->keyInfo) return kMsgNotSupported;
  SessionLog(t->session, true, "<%s> Check Restrictions on %d columns", t->name.c_str(), count);
  for (int i = 0; i < count; ++i) {
    if (r[i].value)
      SessionLog(t->session, true, "  Rest #%d col %d (%s)='%.*s', %d characters", i + 1,
                 r[i].column + 1, t->columns[static_cast<std::size_t>(r[i].column)].name.c_str(),
                 r[i].length, r[i].value, r[i].length);
    else
      SessionLog(t->session, true, "  Rest #%d col %d (%s)=NULL", i + 1, r[i].column + 1,
                 t->columns[static_cast<std::size_t>(r[i].column)].name.c_str());
  }
  const KeyInfo* info = t->def->keyInfo;
  if (info->fileInfo.fileType == kKvFileTypeFiltered) SetLibraryFilter(t, count, r);

  KeyRange best;
  int bestKey = -1;
  const int sortKey = t->sortState == 2 ? t->keyNo - 1 : -1;
  for (int k = info->highestKey; k >= 0; --k) {
    if (sortKey >= 0 && k != sortKey) continue;
    const KeyDesc* key = KeyAt(info, k);
    if (!key) continue;
    KeyRange range = WalkKey(t, *key, count, r);
    const bool wins = range.match > best.match ||
                      (k == 0 && range.match == best.match && range.match > 0 && range.boundary);
    if (wins) {
      best = std::move(range);
      bestKey = k;
    }
  }
  if (bestKey < 0 || best.match == 0) return kMsgNotSupported;
  t->keyMin = best.min;
  t->keyMax = best.max;
  t->matchCount = best.match;
  t->restrictState = best.usedValues ? 2 : 3;
  t->keyNo = bestKey + 1;
  SessionLog(t->session, false,
             "<%s> Restrict set to use key=%d, numBestKeyMatch=%d, keymin=<%s>, keymax=<%s>",
             t->name.c_str(), bestKey, best.match,
             Printable(best.min.data(), static_cast<std::size_t>(best.match)).c_str(),
             Printable(best.max.data(), static_cast<std::size_t>(best.match)).c_str());
  return 0;
}

ErrorCode ISAMStartScan(TableRecord* t) {
  if (const ErrorCode rc = CheckTimeLimit(t)) return rc;
  t->sortState = t->sortState == 2 ? 1 : 0;
  if (t->restrictState == 2 || t->restrictState == 3) {
    t->restrictState = 1;
  } else {
    t->restrictState = 0;
    if (t->sortState != 1) t->keyNo = 1;
  }
  t->firstRead = 1;
  t->rowCounter = -1;
  // The record cache is off: the session's cache capacity is never raised.
  t->cacheState = -1;
  if (t->session->debug == 1 && t->def) {
    const std::vector<std::uint8_t> prefix = ScanPrefix(t);
    if (t->restrictState == 1)
      SessionLog(t->session, true, "Accessing table %s using keyno %d for %d chars (e.g. '%s')",
                 t->name.c_str(), t->keyNo - 1, static_cast<int>(prefix.size()),
                 Printable(prefix.data(), prefix.size()).c_str());
    else
      SessionLog(t->session, true, "Accessing table %s using keyno %d * All records *",
                 t->name.c_str(), t->keyNo - 1);
  }
  return 0;
}

ErrorCode ISAMNextRecord(TableRecord* t) {
  if (const ErrorCode rc = CheckTimeLimit(t)) return rc;
  if (t->pseudo) {
    if (t->rowCounter >= 1) {
      t->rowCounter = 2;  // after the last row: no value to read
      return 1;
    }
    ++t->rowCounter;
    return 0;
  }
  RecordBuffer& buffer = t->NextBuffer();

  if (t->def->keyless) {
    if (!t->firstRead) return 1;
    t->firstRead = 0;
    const std::string& record = t->def->inlineRecord;
    std::memcpy(buffer.bytes.data(), record.data(), record.size());
    return TakeRecord(t, static_cast<int>(record.size()), false);
  }

  // The key prefix of the range is fixed for the whole scan: made once.
  if (t->firstRead) t->scanPrefix = ScanPrefix(t);
  const std::vector<std::uint8_t>& prefix = t->scanPrefix;
  const int size = static_cast<int>(buffer.bytes.size());
  int length;
  if (t->firstRead) {
    t->firstRead = 0;
    if (t->session->remote) {
      t->queryBlock = BuildQueryBlock(t, prefix);
      length = KVK_read_FIRST(t->fh, t->keyBuffer.data(), t->keyNo, buffer.bytes.data(), size,
                              ReadFlags(t), t->queryBlock.data(),
                              static_cast<int>(t->queryBlock.size()));
    } else {
      const int status = KVK_seek(t->fh, prefix.data(), static_cast<int>(prefix.size()), t->keyNo);
      if (status < 0 && KVK_geterrno(t->fh) != kKvErrNoRecord) return FileError(t);
      if (t->restrictState == 1) {
        const int maxLength = std::max(t->matchCount, static_cast<int>(prefix.size()));
        (void)KVK_PutMaxKeyInfo(t->fh, t->keyMax.data(), maxLength);
      }
      if (LoggingOn())
        SessionLog(t->session, false, "<%s> First Read Seek sts=%d key='%s', len=%d, keyno=%d",
                   t->name.c_str(), status, Printable(prefix.data(), prefix.size()).c_str(),
                   static_cast<int>(prefix.size()), t->keyNo);
      if (status < 0) return 1;  // nothing at or after the prefix
      length = KVK_RestrictedRead(t->fh, t->keyBuffer.data(), t->keyNo, buffer.bytes.data(), size,
                                  ReadFlags(t));
    }
  } else {
    // A lookup of the full length of a unique key has found its one record.
    const KeyDesc* key = KeyAt(t->def->keyInfo, t->keyNo - 1);
    if (t->restrictState == 1 && key && key->unique &&
        static_cast<int>(prefix.size()) == key->keyLength &&
        std::equal(prefix.begin(), prefix.end(), t->keyMax.begin()))
      return 1;
    length = KVK_RestrictedRead(t->fh, t->keyBuffer.data(), t->keyNo, buffer.bytes.data(), size,
                                ReadFlags(t));
  }
  if (length == kKvEndOfRange) return 1;
  if (length == kKvFail) return FileError(t);
  if (length == kKvTruncated) length = size;
  // The per-record trace line is built only when someone reads it.
  if (LoggingOn())
    SessionLog(t->session, false, "<fh=%s> KVK_read returns buffer=%s iRsz='%d'", t->name.c_str(),
               AsText(buffer.bytes.data(), length).c_str(), length);
  return TakeRecord(t, length, false);
}

std::vector<std::uint8_t> BuildQueryBlock(const TableRecord* t,
                                          const std::vector<std::uint8_t>& prefix) {
  std::vector<std::uint8_t> block;
  int count = t->restrictionCount;
  for (const ColumnDef* c = t->def->columns; c; c = c->next)
    if (c->filterOp == '<' || c->filterOp == '=' || c->filterOp == '>') ++count;
  Put16(&block, count);
  for (const ColumnDef* c = t->def->columns; c; c = c->next) {
    if (c->filterOp != '<' && c->filterOp != '=' && c->filterOp != '>') continue;
    Put16(&block, c->field);
    Put16(&block, c->offset);
    Put16(&block, c->length);
    Put16(&block, c->filterOp == '<' ? kOpLess : c->filterOp == '=' ? kOpEqual : kOpGreater);
    Put16(&block, c->decimals);
    Put16(&block, static_cast<int>(c->filterValue.size()));
    block.insert(block.end(), c->filterValue.begin(), c->filterValue.end());
  }
  for (int i = 0; i < t->restrictionCount; ++i) {
    const Restriction& r = t->restrictions[i];
    Put16(&block, r.field);
    Put16(&block, r.offset);
    Put16(&block, r.length);
    Put16(&block, r.op);
    Put16(&block, r.valueType);
    Put16(&block, static_cast<int>(r.value.size()));
    block.insert(block.end(), r.value.begin(), r.value.end());
  }
  Put16(&block, static_cast<int>(prefix.size()));
  Put16(&block, t->keyNo);
  block.insert(block.end(), prefix.begin(), prefix.end());
  return block;
}

}  // namespace rz
