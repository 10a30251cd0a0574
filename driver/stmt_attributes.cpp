// Statement attributes and options: the query time limit and row limit, the
// cursor settings (a forward-only or keyset-driven cursor, read only or with
// locking; one-row rowsets and parameter sets), the pointers of the current
// descriptors, and the descriptors themselves. The ODBC 3 attributes 0 to 12 and
// 14 are the ODBC 2 options and go through them.
#include <sqlext.h>

#include <cstdint>
#include <cstring>

#include "driver/attributes.h"

namespace rz {
namespace {

// Largest value a 32-bit setting can hold; Store32 clamps any larger SQLULEN to it.
constexpr SQLULEN kMaxU32 = 0xFFFFFFFFu;

// A 32-bit setting from a SQLULEN value; larger values are held to the largest
// with 1069.
ErrorCode Store32(std::uint32_t* field, SQLULEN value) {
  *field = static_cast<std::uint32_t>(value > kMaxU32 ? kMaxU32 : value);
  // The field is written before the result is chosen, so a clamped value is still stored. Example:
  // 0x100000000 stores 0xFFFFFFFF and returns kErrOptionChanged, while 500 stores 500 and returns
  // no error.
  return value > kMaxU32 ? kErrOptionChanged : ErrorCode{};
}

// Cursor type and concurrency: the substituted value, refused with 1007 when an
// open result has another one.
ErrorCode SetCursorField(StmtRecord* stmt, std::uint16_t* field, std::uint16_t value,
                         bool substituted) {
  // While a cursor is open, only a repeat of the current value passes. With the cursor closed the
  // value is written even when it is a substitute, so the warning comes with a stored change.
  if (stmt->cursorSource != kCursorClosed && *field != value) return kErrInvalidCursorState;
  *field = value;
  return substituted ? kErrOptionChanged : ErrorCode{};
}

// The value of an ODBC 2 statement option, 1010 for one that has none.
ErrorCode OptionValue(const StmtRecord* stmt, SQLUSMALLINT option, SQLULEN* out) {
  // SQLGetStmtOption and SQLGetStmtAttr share this lookup; each caller then decides how wide a
  // value it writes.
  switch (option) {
    case SQL_QUERY_TIMEOUT:
      *out = stmt->storage.queryTimeout;
      return 0;
    case SQL_MAX_ROWS:
      *out = stmt->maxRows;
      return 0;
    // SQLSetStmtOption stores nothing for these four options; it accepts only 0 for them, so they
    // always read back as 0.
    case SQL_NOSCAN:
    case SQL_ASYNC_ENABLE:
    case SQL_MAX_LENGTH:
    case SQL_KEYSET_SIZE:
      *out = 0;
      return 0;
    // The bind type lives on the current application row descriptor, so it follows whatever
    // SQL_ATTR_APP_ROW_DESC last selected.
    case SQL_BIND_TYPE:
      *out = stmt->currentArd->bindType;
      return 0;
    case SQL_CURSOR_TYPE:
      *out = stmt->cursorType;
      return 0;
    case SQL_CONCURRENCY:
      *out = stmt->concurrency;
      return 0;
    // Rowsets are fixed at one row; SQLSetStmtOption stores nothing for this option.
    case SQL_ROWSET_SIZE:
      *out = 1;
      return 0;
    case SQL_RETRIEVE_DATA:
      *out = stmt->retrieveData;
      return 0;
    case SQL_USE_BOOKMARKS:
      *out = stmt->useBookmarks;
      return 0;
    case SQL_GET_BOOKMARK:
      // The bookmark is the current row number. There is none before the first row (currentRow 0)
      // or while bookmarks are off.
      if (stmt->currentRow == 0 || stmt->useBookmarks == SQL_UB_OFF) return kErrNotCapable;
      *out = stmt->currentRow;
      return 0;
    case SQL_ROW_NUMBER:
      *out = stmt->currentRow;
      return 0;
    default:
      return kErrNotCapable;
  }
}

// Copies the bytes of answer into value when value is non-null and reports sizeof answer as the
// length. The caller's choice of T therefore sets how many bytes are written: a SQLULEN is wider
// than a SQLUINTEGER on 64-bit platforms.
template <class T>
ErrorCode Store(SQLPOINTER value, SQLINTEGER* stringLength, T answer) {
  if (value) std::memcpy(value, &answer, sizeof answer);
  if (stringLength) *stringLength = static_cast<SQLINTEGER>(sizeof answer);
  return 0;
}

// A bind offset pointer as the application set it: null when it set none.
SQLLEN* OffsetOf(DescRecord* desc) {
  // zeroOffset marks "no offset set", so it maps back to null here and the application reads back
  // exactly what it passed.
  return desc->bindOffsetPtr == &desc->zeroOffset ? nullptr : desc->bindOffsetPtr;
}

void SetOffset(DescRecord* desc, SQLPOINTER value) {
  // bindOffsetPtr is never null after this call; a null value points it at the descriptor's own
  // zeroOffset.
  desc->bindOffsetPtr = value ? static_cast<SQLLEN*>(value) : &desc->zeroOffset;
}

// SQL_ATTR_APP_ROW_DESC / SQL_ATTR_APP_PARAM_DESC: an explicit descriptor, or
// the statement's own for null; another statement's own descriptor is refused.
ErrorCode SetAppDesc(DescRecord** current, DescRecord* own, SQLPOINTER value) {
  auto* desc = static_cast<DescRecord*>(value);
  if (!desc) desc = own;
  // Null or own matches first, so the statement's own descriptor is accepted whatever its
  // allocType is. Any other automatically allocated descriptor is refused with kErrImplicitDesc,
  // and the current pointer is left unchanged.
  if (desc != own && desc->allocType == SQL_DESC_ALLOC_AUTO) return kErrImplicitDesc;
  *current = desc;
  return 0;
}

// SQL_GET_BOOKMARK (13) lies outside both ranges, so the attribute functions answer it with
// kErrAttributeId instead of routing it as an option.
bool IsOption(SQLINTEGER attribute) {
  return (attribute >= SQL_QUERY_TIMEOUT && attribute <= SQL_USE_BOOKMARKS) ||
         attribute == SQL_ROW_NUMBER;
}

}  // namespace

// Returns 0, kErrOptionChanged when a substitute value was kept or a value was ignored, or an
// error when nothing was changed.
ErrorCode SQLSetStmtOption(StmtRecord* stmt, SQLUSMALLINT option, SQLULEN value) {
  switch (option) {
    case SQL_QUERY_TIMEOUT:
      // 0 leaves the time limit in force.
      return value == 0 ? ErrorCode{} : Store32(&stmt->storage.queryTimeout, value);
    case SQL_MAX_ROWS:
      // Values above 32 bits are clamped with the substitution warning.
      return Store32(&stmt->maxRows, value);
    case SQL_NOSCAN:
    case SQL_ASYNC_ENABLE:
      // Only 0 is accepted; any other value is refused and nothing is stored.
      return value != 0 ? kErrNotImplemented : ErrorCode{};
    case SQL_MAX_LENGTH:
    case SQL_KEYSET_SIZE:
      // Nonzero values are ignored with the substitution warning, and reads still give 0.
      return value != 0 ? kErrOptionChanged : ErrorCode{};
    case SQL_BIND_TYPE:
      stmt->currentArd->bindType = static_cast<std::uint32_t>(value);
      return 0;
    case SQL_CURSOR_TYPE: {
      // Any other type, such as SQL_CURSOR_STATIC, is stored as keyset-driven with
      // kErrOptionChanged. If a cursor is open with a different type, the result is
      // kErrInvalidCursorState and nothing is stored.
      const bool ok = value == SQL_CURSOR_FORWARD_ONLY || value == SQL_CURSOR_KEYSET_DRIVEN;
      return SetCursorField(stmt, &stmt->cursorType,
                            ok ? static_cast<std::uint16_t>(value) : SQL_CURSOR_KEYSET_DRIVEN, !ok);
    }
    case SQL_CONCURRENCY: {
      // Any other concurrency, such as SQL_CONCUR_ROWVER, is stored as SQL_CONCUR_LOCK with the
      // warning, subject to the same open-cursor rule.
      const bool ok = value == SQL_CONCUR_READ_ONLY || value == SQL_CONCUR_LOCK;
      return SetCursorField(stmt, &stmt->concurrency,
                            ok ? static_cast<std::uint16_t>(value) : SQL_CONCUR_LOCK, !ok);
    }
    case SQL_ROWSET_SIZE:
      // Nothing is stored, so reads keep returning 1.
      return value != 1 ? kErrOptionChanged : ErrorCode{};
    case SQL_RETRIEVE_DATA:
      stmt->retrieveData = static_cast<std::uint16_t>(value);
      return 0;
    case SQL_USE_BOOKMARKS:
      stmt->useBookmarks = static_cast<std::uint16_t>(value);
      return 0;
    default:
      // SQL_SIMULATE_CURSOR, SQL_GET_BOOKMARK, SQL_ROW_NUMBER and unknown options.
      return kErrNotCapable;
  }
}

// No length is reported. Four options are written at full SQLULEN width and the rest as a 32-bit
// SQLUINTEGER, so the caller's buffer must match that width.
ErrorCode SQLGetStmtOption(StmtRecord* stmt, SQLUSMALLINT option, SQLPOINTER value) {
  SQLULEN answer = 0;
  // On an error from OptionValue, value is not written.
  if (const ErrorCode rc = OptionValue(stmt, option, &answer)) return rc;
  switch (option) {
    case SQL_MAX_ROWS:
    case SQL_MAX_LENGTH:
    case SQL_KEYSET_SIZE:
    case SQL_ROWSET_SIZE:
      return Store(value, nullptr, answer);
    default:
      return Store(value, nullptr, static_cast<SQLUINTEGER>(answer));
  }
}

ErrorCode SQLSetStmtAttr(StmtRecord* stmt, SQLINTEGER attribute, SQLPOINTER value) {
  // Integer attributes arrive inside the pointer argument, so the pointer bits are read as the
  // number. Pointer attributes use value itself.
  const auto number = reinterpret_cast<std::uintptr_t>(value);
  if (IsOption(attribute))
    return SQLSetStmtOption(stmt, static_cast<SQLUSMALLINT>(attribute), number);
  switch (attribute) {
    case SQL_ATTR_CURSOR_SENSITIVITY:
      // Only SQL_UNSPECIFIED is accepted, and it changes no state.
      return number != SQL_UNSPECIFIED ? kErrFeatureNotImplemented : ErrorCode{};
    case SQL_ATTR_CURSOR_SCROLLABLE:
      if (number != SQL_NONSCROLLABLE && number != SQL_SCROLLABLE) return kErrAttributeValue;
      // Scrollability is stored as the cursor type: scrollable becomes keyset-driven and
      // nonscrollable becomes forward-only. No substitution warning is given, but an open cursor
      // of the other type still yields kErrInvalidCursorState.
      return SetCursorField(
          stmt, &stmt->cursorType,
          number == SQL_SCROLLABLE ? SQL_CURSOR_KEYSET_DRIVEN : SQL_CURSOR_FORWARD_ONLY, false);
    case SQL_ATTR_ENABLE_AUTO_IPD:
      stmt->enableAutoIpd = static_cast<std::uint32_t>(number);
      return 0;
    case SQL_ATTR_FETCH_BOOKMARK_PTR:
      stmt->fetchBookmarkPtr = static_cast<SQLLEN*>(value);
      return 0;
    case SQL_ATTR_PARAM_BIND_OFFSET_PTR:
      // Goes through SetOffset so a null pointer becomes the zeroOffset marker.
      SetOffset(stmt->currentApd, value);
      return 0;
    case SQL_ATTR_PARAM_BIND_TYPE:
      stmt->currentApd->bindType = static_cast<std::uint32_t>(number);
      return 0;
    case SQL_ATTR_PARAM_OPERATION_PTR:
      // The operation array is kept on the current APD, while the status array and the processed
      // count go to the IPD.
      stmt->currentApd->arrayStatusPtr = static_cast<SQLUSMALLINT*>(value);
      return 0;
    case SQL_ATTR_PARAM_STATUS_PTR:
      stmt->ipd.arrayStatusPtr = static_cast<SQLUSMALLINT*>(value);
      return 0;
    case SQL_ATTR_PARAMS_PROCESSED_PTR:
      stmt->ipd.rowsProcessedPtr = static_cast<SQLULEN*>(value);
      return 0;
    case SQL_ATTR_PARAMSET_SIZE:
    case SQL_ATTR_ROW_ARRAY_SIZE:
      // Sizes are fixed at 1; any other size is ignored with the substitution warning.
      return number != 1 ? kErrOptionChanged : ErrorCode{};
    case SQL_ATTR_ROW_BIND_OFFSET_PTR:
      SetOffset(stmt->currentArd, value);
      return 0;
    case SQL_ATTR_ROW_OPERATION_PTR:
      stmt->currentArd->arrayStatusPtr = static_cast<SQLUSMALLINT*>(value);
      return 0;
    case SQL_ATTR_ROW_STATUS_PTR:
      stmt->ird.arrayStatusPtr = static_cast<SQLUSMALLINT*>(value);
      return 0;
    case SQL_ATTR_ROWS_FETCHED_PTR:
      stmt->ird.rowsProcessedPtr = static_cast<SQLULEN*>(value);
      return 0;
    case SQL_ATTR_APP_ROW_DESC:
      // Null restores the statement's own ARD, because own is passed along with the current
      // pointer.
      return SetAppDesc(&stmt->currentArd, &stmt->ard, value);
    case SQL_ATTR_APP_PARAM_DESC:
      return SetAppDesc(&stmt->currentApd, &stmt->apd, value);
    case SQL_ATTR_METADATA_ID:
      stmt->metadataId = static_cast<std::uint32_t>(number);
      return 0;
    default:
      // The implementation descriptors are read only; unknown attributes.
      return kErrAttributeId;
  }
}

// Each answer goes through Store at the width of its type, and stringLength receives that size.
ErrorCode SQLGetStmtAttr(StmtRecord* stmt, SQLINTEGER attribute, SQLPOINTER value,
                         SQLINTEGER* stringLength) {
  if (IsOption(attribute)) {
    SQLULEN answer = 0;
    if (const ErrorCode rc = OptionValue(stmt, static_cast<SQLUSMALLINT>(attribute), &answer))
      return rc;
    // Unlike SQLGetStmtOption, options come back at full SQLULEN width here.
    return Store(value, stringLength, answer);
  }
  switch (attribute) {
    case SQL_ATTR_CURSOR_SENSITIVITY:
      return Store(value, stringLength, SQLULEN{SQL_UNSPECIFIED});
    case SQL_ATTR_CURSOR_SCROLLABLE:
      // Derived from the cursor type: keyset-driven reads as scrollable, and every other type
      // reads as nonscrollable.
      return Store(
          value, stringLength,
          static_cast<SQLULEN>(stmt->cursorType == SQL_CURSOR_KEYSET_DRIVEN ? SQL_SCROLLABLE
                                                                            : SQL_NONSCROLLABLE));
    case SQL_ATTR_ENABLE_AUTO_IPD:
      return Store(value, stringLength, SQLULEN{stmt->enableAutoIpd});
    case SQL_ATTR_FETCH_BOOKMARK_PTR:
      return Store(value, stringLength, stmt->fetchBookmarkPtr);
    case SQL_ATTR_PARAM_BIND_OFFSET_PTR:
      // OffsetOf turns the zeroOffset marker back into null.
      return Store(value, stringLength, OffsetOf(stmt->currentApd));
    case SQL_ATTR_PARAM_BIND_TYPE:
      return Store(value, stringLength, SQLULEN{stmt->currentApd->bindType});
    case SQL_ATTR_PARAM_OPERATION_PTR:
      return Store(value, stringLength, stmt->currentApd->arrayStatusPtr);
    case SQL_ATTR_PARAM_STATUS_PTR:
      return Store(value, stringLength, stmt->ipd.arrayStatusPtr);
    case SQL_ATTR_PARAMS_PROCESSED_PTR:
      return Store(value, stringLength, stmt->ipd.rowsProcessedPtr);
    case SQL_ATTR_PARAMSET_SIZE:
    case SQL_ATTR_ROW_ARRAY_SIZE:
      return Store(value, stringLength, SQLULEN{1});
    case SQL_ATTR_ROW_BIND_OFFSET_PTR:
      return Store(value, stringLength, OffsetOf(stmt->currentArd));
    case SQL_ATTR_ROW_OPERATION_PTR:
      return Store(value, stringLength, stmt->currentArd->arrayStatusPtr);
    case SQL_ATTR_ROW_STATUS_PTR:
      return Store(value, stringLength, stmt->ird.arrayStatusPtr);
    case SQL_ATTR_ROWS_FETCHED_PTR:
      return Store(value, stringLength, stmt->ird.rowsProcessedPtr);
    case SQL_ATTR_APP_ROW_DESC:
      // Returns the current descriptor, so after the attribute is set to null this is the address
      // of the statement's own ard.
      return Store(value, stringLength, static_cast<SQLHDESC>(stmt->currentArd));
    case SQL_ATTR_APP_PARAM_DESC:
      return Store(value, stringLength, static_cast<SQLHDESC>(stmt->currentApd));
    case SQL_ATTR_IMP_ROW_DESC:
      // The implementation descriptors are members of the statement and are returned by address;
      // setting them falls to the default case of SQLSetStmtAttr.
      return Store(value, stringLength, static_cast<SQLHDESC>(&stmt->ird));
    case SQL_ATTR_IMP_PARAM_DESC:
      return Store(value, stringLength, static_cast<SQLHDESC>(&stmt->ipd));
    case SQL_ATTR_METADATA_ID:
      return Store(value, stringLength, SQLULEN{stmt->metadataId});
    default:
      return kErrAttributeId;
  }
}

// Sets concurrency, then the cursor type or keyset size, then the rowset size, in that order. A
// hard error stops at once and leaves the earlier steps applied.
ErrorCode SQLSetScrollOptions(StmtRecord* stmt, SQLUSMALLINT concurrency, SQLLEN keyset,
                              SQLUSMALLINT rowset) {
  ErrorCode warning = 0;
  // Swallows kErrOptionChanged and remembers it, so a substitution in one step does not stop the
  // later steps.
  auto step = [&](SQLUSMALLINT option, SQLULEN value) -> ErrorCode {
    const ErrorCode rc = SQLSetStmtOption(stmt, option, value);
    if (rc == kErrOptionChanged) {
      warning = rc;
      return 0;
    }
    return rc;
  };
  if (const ErrorCode rc = step(SQL_CONCURRENCY, concurrency)) return rc;
  // SQL_SCROLL_FORWARD_ONLY (0) to SQL_SCROLL_STATIC (-3) name a cursor type;
  // a positive value is a keyset size.
  const bool cursorType = keyset >= SQL_SCROLL_STATIC && keyset <= SQL_SCROLL_FORWARD_ONLY;
  // A positive keyset such as 100 goes to SQL_KEYSET_SIZE, which answers with the substitution
  // warning; 0 sets a forward-only cursor.
  if (const ErrorCode rc =
          step(cursorType ? SQL_CURSOR_TYPE : SQL_KEYSET_SIZE, static_cast<SQLULEN>(keyset)))
    return rc;
  // A rowset other than 1 also adds only the warning.
  if (const ErrorCode rc = step(SQL_ROWSET_SIZE, rowset)) return rc;
  // Returns kErrOptionChanged if any step substituted a value, otherwise 0.
  return warning;
}

// The processed pointer is the same IPD field that SQL_ATTR_PARAMS_PROCESSED_PTR sets, and it is
// stored even when count is not 1.
ErrorCode SQLParamOptions(StmtRecord* stmt, SQLULEN count, SQLULEN* processed) {
  stmt->ipd.rowsProcessedPtr = processed;
  return count != 1 ? kErrOptionChanged : ErrorCode{};
}

}  // namespace rz
