/*
 * Resolves numeric message ids to wide printf format texts held in two constant tables. Both ways
 * in go through Lookup, which checks the id against a table's range and indexes it. Text tries one
 * table after the other and hands out the stored pointer, or null on a miss, while the translators
 * each serve at most one table and return an owned string, empty on a miss. The tables are
 * constant and the translator objects hold no data, so calls share no mutable state and need no
 * set-up or order.
 */
#include "foundation/MessageCatalogue.h"

#include <iterator>

namespace {

// Entry i holds the text of id first + i. The wording is what hosts match on: keep it as it
// stands, misspellings included. Parentheses mark a text split over two lines as one entry.
constexpr const wchar_t* kTableA[] = {
    L"UTF16 to UTF8 conversion failure - cause: %hs ([%ls] - %ls)",             // 4096
    L"UTF8 to UTF16 conversion failure - cause: %hs ([%hs] - %ls)",             // 4097
    L"[%c] is not a valid character following a value in an array",             // 4098
    L"reached end of input string while scanning an array",                     // 4099
    L"awaiting constant input value [%ls]",                                     // 4100
    L"unrecognized constant input value",                                       // 4101
    L"reached end of input while scanning constant input value",                // 4102
    L"reached end of input string while scanning a numeric value",              // 4103
    L"Can't get version number",                                                // 4104
    L"[%c] is not a valid character following a name/value pair in an object",  // 4105
    L"reached end of input string while scanning an object",                    // 4106
    L"[%c] is not a valid JSON token",                                          // 4107
    L"reached end of input stream while scanning a string",                     // 4108
    L"reached end of input string while scanning an escaped character",         // 4109
    L"escape character [u] not followed by a 4 digit hex value",                // 4110
    L"unrecognized escape character [%c] found",                                // 4111
    L"awaiting character [%c]",                                                 // 4112
    L"reached end of input string while awaiting character [%c]",               // 4113
    L"reached end of input string while skipping spaces",                       // 4114
    L"Can't process an empty JSON string!",                                     // 4115
    L"[%ls] does not specifiy a known object in the current JSON level",        // 4116
    L"[%ls] does not specifiy a known array in the current JSON level",         // 4117
    L"No JSON object or JSON container selected!",                              // 4118
    L"Can't get [%ls] value for item [%ls]",                                    // 4119
    L"Provided public key object is invalid!",                                  // 4120
    L"Provided private key object is invalid",                                  // 4121
    (L"The execution of the openSSL function [%hs] terminated with an error. openSSL error "
     L"message: %hs"),                                      // 4122
    L"Enumeration type [%hs] has no value [%d]",            // 4123
    L"Enumeration type [%hs] has no value [%hs]",           // 4124
    L"Extension [%ls] of key file [%ls] is not supported",  // 4125
    L"Crypt function entry",                                // 4126
    L"Crypt function exit with result: %hs",                // 4127
};

// An entry's position is its id: 5128 is found at index 8, so an insertion or removal in the
// middle would shift the texts of all later ids. The placeholders fix the number, order and width
// of the arguments a caller passes: %hs takes a narrow string, %ls a wide one, and %I64d or %I64u
// is the Microsoft runtime's notation for a 64-bit integer. Entry 5126, for example, takes five: a
// number, three wide strings and a number.
constexpr const wchar_t* kTableB[] = {
    L"Empty container is not allowed for property [%ls]",                                // 5120
    L"The container of property [%ls] has too few elements (minimum count: %u)",         // 5121
    L"The container of property [%ls] has too much elements (maximum count: %u)",        // 5122
    L"The value of the %u. element of the container of property [%ls] is out of range",  // 5123
    L"The %u. GUID in the container of property [%ls] is empty/undefined",               // 5124
    L"The %u. Date/Time in the container of property [%ls] is empty/undefined",          // 5125
    (L"The %u. string in the container of property [%ls] is too %ls (%ls length: %u "
     L"characters)"),                                                                  // 5126
    L"Date/Time of property [%ls] is empty/undefined",                                 // 5127
    L"Value [%I64d] of property [%ls] is out of range (valid range: %I64d to %I64d)",  // 5128
    L"Value [%I64u] of property [%ls] is out of range (valid range: %I64u to %I64u)",  // 5129
    L"Value [%lf] of property [%ls] is out of range (valid range: %lf to %lf)",        // 5130
    L"GUID of property [%ls] is empty/undefined",                                      // 5131
    L"String [%ls] of property [%ls] is too %ls (%ls length: %u characters)",          // 5132
    L"Empty string is not allowed for property [%ls]",                                 // 5133
    L"The content of a payload packet is missing",                                     // 5134
    L"Topic [%hs] is empty - minimum length: 1 UTF-8 character",                       // 5135
    L"Topic [%hs] is invalid - empty node is not allowed",                             // 5136
    L"Topic [%hs] is invalid - placeholder '+' is not allowed",                        // 5137
    L"Topic [%hs] is invalid - placeholder '+' must be preceded by a node separator",  // 5138
    (L"Topic [%hs] is invalid - placeholder '+' must either be the last item in the topic "
     L"string or followed by a node separator"),                                            // 5139
    L"Topic [%hs] is invalid - placeholder '#' is not allowed",                             // 5140
    L"Topic [%hs] is invalid - placeholder '#' must be preceded by a node separator",       // 5141
    L"Topic [%hs] is invalid - placeholder '#' must be the last item in the topic string",  // 5142
    L"Topic name [%hs] contains an invalid UTF-8 character",                                // 5143
    L"Topic name [%hs] contains no placeholder for the node [%hs]",                         // 5144
    L"Slash on first topic position is not allowed - topic [%hs]",                          // 5145
    L"Slash on last topic position is not allowed - topic [%hs]",                           // 5146
    L"Can't create a payload for an unnamed topic",                                         // 5147
    L"Topic [%hs] could not be found in the payload factory",                               // 5148
    L"Node [%hs] of topic [%hs] has no create function assigned",                           // 5149
    L"Creating a payload for topic [%hs] failed",                                           // 5150
};

// Ties the array to the id range in the header: 4127 - 4096 + 1 = 32 entries. A lost comma would
// join two neighbouring literals into one entry, and the count would then fail here at compile
// time.
static_assert(std::size(kTableA) == BM::Catalogue::kTableALast - BM::Catalogue::kTableAFirst + 1);
// Here 5150 - 5120 + 1 = 31 entries. The check sees only the count, so two entries in swapped
// places still compile.
static_assert(std::size(kTableB) == BM::Catalogue::kTableBLast - BM::Catalogue::kTableBFirst + 1);

// Both bounds are inclusive, and table must hold last - first + 1 entries, as asserted above. With
// first 5120, id 5123 gives table[3], while 5151 gives null.
const wchar_t* Lookup(const wchar_t* const* table, uint32_t first, uint32_t last, uint32_t id) {
    // The range test has to come before the subtraction: the ids are unsigned, so 4095 - 4096
    // would wrap to 4294967295 and index far outside the table.
    if (id < first || id > last) return nullptr;
    return table[id - first];
}

// Turns Lookup's null into the empty string that ITranslator uses for "no message". The test is
// needed because constructing a std::wstring from a null pointer is undefined.
std::wstring Copy(const wchar_t* text) {
    return text == nullptr ? std::wstring() : text;
}

// The translators have no data members and are constant-initialized, so Instance can be called
// even from static initializers in other source files.
CBmMdgTranslator g_tableATranslator;
NativeBasics::CBmMdgTranslator g_tableBTranslator;
CDefaultTranslator g_defaultTranslator;

}  // namespace

namespace BM::Catalogue {

const wchar_t* Text(uint32_t id) {
    // No table entry is null, so a null result here means only that the id is outside table A. The
    // ranges don't overlap, so the order of the two lookups doesn't affect the result.
    if (const wchar_t* text = Lookup(kTableA, kTableAFirst, kTableALast, id)) return text;
    // The miss of this second lookup is the final answer: ids in the gap, such as 4128 or 5119,
    // give null.
    return Lookup(kTableB, kTableBFirst, kTableBLast, id);
}

}  // namespace BM::Catalogue

// Searches table A alone, unlike Text: id 5120 gives the empty string here although table B has a
// text for it.
std::wstring CBmMdgTranslator::Translate(uint32_t id) const {
    return Copy(Lookup(kTableA, BM::Catalogue::kTableAFirst, BM::Catalogue::kTableALast, id));
}

// Returns the one shared object by reference; it has static storage, so callers don't own or
// release it.
CBmMdgTranslator& CBmMdgTranslator::Instance() {
    return g_tableATranslator;
}

// The counterpart for table B, where id 4096 gives the empty string. The two classes differ only
// by namespace, so the qualifier decides which table is served.
std::wstring NativeBasics::CBmMdgTranslator::Translate(uint32_t id) const {
    return Copy(Lookup(kTableB, BM::Catalogue::kTableBFirst, BM::Catalogue::kTableBLast, id));
}

NativeBasics::CBmMdgTranslator& NativeBasics::CBmMdgTranslator::Instance() {
    return g_tableBTranslator;
}

// The id is left unnamed because it has no influence: the result is empty even for ids that the
// tables hold.
std::wstring CDefaultTranslator::Translate(uint32_t) const {
    return std::wstring();
}

CDefaultTranslator& CDefaultTranslator::Instance() {
    return g_defaultTranslator;
}
