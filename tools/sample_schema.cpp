// The sample database's definitions: tables, columns and file layouts chosen so
// that every stored form the storage layer reads occurs at least once.
#include "tools/sample_schema.h"

namespace rz::tools {

// Each table has a [table] section naming its file, a [columns] section whose lines read name =
// type length @field:offset, and usually a [layout] section whose key lines list segments as
// field:offset:length, optionally with dup, unique, desc or ext. PRODUCTS packs all its columns
// into field 0 back to back, each offset being the previous offset plus its length: PRODNO 0+6,
// NAME 6+24, PRICE 30+9, up to CATEGORY at 54. BYCATEGORY therefore sorts by 0:54:12 and then by
// PRICE descending. OPENORDERS reuses the orders file with no layout of its own, and COMPANY has
// no file, only an inline record.
const char* const kSampleDictionary =
    R"(; Korvala sample database, made by "kvtool gen-sample" (see docs/sample.md).

; Customers: several keys, unique and with duplicates; masked text, a logical,
; a "DATE" date and an N/D number in a field of its own.
[table CUSTOMERS]
file = data/customers.kv

[columns CUSTOMERS]
CUSTNO = S 6 @1:0 note "Customer number"
NAME   = S 30 @2:0
CITY   = S 20 @3:0
PHONE  = S 10 @4:0 mask "(999) 999-9999"
JOINED = D 8 @5:0 format "DATE"
ACTIVE = L 1 @6:0
CREDIT = N/D 9.2 @7:0
EMAIL  = S 40 @8:0

[layout CUSTOMERS]
type = 1
flags = 0x100
separator = |
key = CUSTNO 1:0:6
key = BYNAME dup 2:0:30
key = EMAIL unique 8:0:40
key = BYCITY dup 3:0:20 2:0:30

; Products: a fixed layout (field 0); N/F with implied decimals, N/Z, an
; unsigned binary number, a "DATE*ORMAK" date; a key with a descending segment.
[table PRODUCTS]
file = data/products.kv

[columns PRODUCTS]
PRODNO     = S 6 @0:0
NAME       = S 24 @0:6
PRICE      = N/F 9.2 @0:30
WEIGHT     = N/Z 7.3 @0:39
STOCK      = U 2 @0:46
INTRODUCED = D 6 @0:48 format "DATE*ORMAK"
CATEGORY   = S 12 @0:54

[layout PRODUCTS]
type = 1
flags = 0x100
separator = |
key = PRODNO 0:0:6
key = BYCATEGORY dup 0:54:12 0:30:9:desc

; Orders: an external key (the order number precedes the data); a
; "DATE*SSI" date, newest first within a customer; N/C amounts.
[table ORDERS]
file = data/orders.kv

[columns ORDERS]
ORDERNO = S 8 @0:0
CUSTNO  = S 6 @1:0
ORDDATE = D 6 @2:0 format "DATE*SSI"
STATUS  = S 1 @3:0
TOTAL   = N/C 12.2 @4:0

[layout ORDERS]
type = 2
flags = 0
separator = |
key = ORDERNO ext:0:8
key = BYCUSTDATE dup 1:0:6 2:0:6:desc
key = BYSTATUS dup 3:0:1

; The open orders: the same file, with a dictionary filter on STATUS.
[table OPENORDERS]
file = data/orders.kv

[columns OPENORDERS]
ORDERNO = S 8 @0:0
CUSTNO  = S 6 @1:0
ORDDATE = D 6 @2:0 format "DATE*SSI"
STATUS  = S 1 @3:0 filter = "O"
TOTAL   = N/C 12.2 @4:0

; Order lines: a two-segment unique key; a right-justified zero-filled line
; number; N/F, N/P and N/C numbers; a signed binary price in the last field.
[table ORDERLINES]
file = data/orderlines.kv

[columns ORDERLINES]
ORDERNO    = S 8 @1:0
LINENO     = S 3 @2:0 format "RIGHT48"
PRODNO     = S 6 @3:0
QTY        = N/F 5 @4:0
DISCOUNT   = N/P 4.1 @5:0
LINEAMOUNT = N/C 10.2 @6:0
UNITPRICE  = B 4.2 @7:0

[layout ORDERLINES]
type = 1
flags = 0x100
separator = |
key = ORDERLINE 1:0:8 2:0:3
key = BYPRODUCT dup 3:0:6

; Invoices: a right-justified number, "DATE", "DATE-JUL" and "DATE-PACK"
; dates (blank = not paid), N/S and N/G numbers.
[table INVOICES]
file = data/invoices.kv

[columns INVOICES]
INVNO    = S 8 @1:0 format "RIGHT"
ORDERNO  = S 8 @2:0
INVDATE  = D 8 @3:0 format "DATE"
DUEDATE  = D 5 @4:0 format "DATE-JUL"
PAIDDATE = D 4 @5:0 format "DATE-PACK"
AMOUNT   = N/S 10.2 @6:0
BALANCE  = N/G 11.2 @7:0

[layout INVOICES]
type = 1
flags = 0x100
separator = |
key = INVNO 1:0:8
key = BYORDER dup 2:0:8
key = BYDUE dup 4:0:5

; Price history: a file of type 6 (reads can be filtered by the library).
[table PRICES]
file = data/prices.kv

[columns PRICES]
PRODNO    = S 6 @1:0
VALIDFROM = D 8 @2:0 format "DATE"
PRICE     = N/F 9.2 @3:0
CURRENCY  = S 3 @4:0

[layout PRICES]
type = 6
flags = 0x100
separator = |
key = PRODDATE 1:0:6 2:0:8

; Notes: records padded with NUL bytes to 80, read with the trim flag.
[table NOTES]
file = data/notes.kv
trim = yes

[columns NOTES]
NOTENO = S 6 @1:0
CUSTNO = S 6 @2:0
TEXT   = S 60 @3:0

[layout NOTES]
type = 1
flags = 0x100
separator = |
key = NOTENO 1:0:6
key = BYCUSTOMER dup 2:0:6

; The company: a keyless table whose one record is in the dictionary.
[table COMPANY]
record = "Korvala Demo Oy     |Helsinki    |FI"

[columns COMPANY]
NAME    = S 20 @1:0
CITY    = S 12 @2:0
COUNTRY = S 2 @3:0
)";

// Defines one more table in the same section form as the dictionary, but without a layout section.
// CUSTCODES reads the customers file, and its CODE and CUSTNO columns both sit at @1:0 with length
// 6, so they name the same six bytes of field 1. NAME and CITY repeat the CUSTOMERS positions @2:0
// and @3:0 with the same lengths, so rows of this table line up with rows of CUSTOMERS field for
// field.
const char* const kSampleIniFile =
    R"(; Table definitions outside the dictionary (the data source's IniFile).
; CODE shares the storage of CUSTNO through its alias.
[table CUSTCODES]
file = data/customers.kv

[columns CUSTCODES]
CUSTNO = S 6 @1:0
CODE   = S 6 @1:0 alias CUSTNO
NAME   = S 30 @2:0
CITY   = S 20 @3:0
)";

}  // namespace rz::tools
