// Reads a whole payload record through a reader converter the way a host does: every hook field
// gets a callable that reads its nested part (a collection of objects through sub-converters, or
// a collection of plain elements), so that one call yields the record with all nested parts.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include <portway/Converter.h>

namespace host {

struct RecordNode;

struct RecordField {
    std::string name;
    // Shown by its length only: a password by its name, or any text when the bytes may be of
    // a kind with passwords (HideTexts).
    bool secret = false;
    std::string value;       // scalar fields: the value as text
    std::wstring wide;       // scalar wide-string fields: the value itself
    std::string narrow;      // scalar narrow-string fields: the value itself
    size_t alternative = 0;  // the PropertyValue index of the value, or of the last element
    bool nested = false;
    bool ofObjects = false;  // nested: a collection of objects rather than of plain values
    bool reached = false;    // nested: its hook was called
    bool complete = false;   // nested: its hook read the whole collection
    size_t announced = 0;    // nested: the element count the payload announced
    std::vector<std::string> elements;       // a collection of plain values, as text
    std::vector<std::wstring> wideElements;  // the wide-string elements among them
    std::vector<RecordNode> objects;         // a collection of objects
};

struct RecordNode {
    std::vector<RecordField> fields;
    bool entered = false;   // BeginObject succeeded
    bool complete = false;  // BeginObject, ReadProperties and EndObject all succeeded
};

// Reads one object from the converter's stream into node: BeginObject(name), ReadProperties,
// EndObject. False when any of them failed; node keeps what was read before.
bool ReadRecord(CV::IConverter& converter, const char* name, RecordNode& node);

// Marks every text of the record and of its nested parts secret: for bytes that may be of
// another kind, whose passwords would stand under this kind's names.
void HideTexts(RecordNode& node);

// Prints the record, nested parts indented below their field; a secret as its length only.
void PrintRecord(std::ostream& out, const RecordNode& node, int indent = 0);

// The value text of a top-level field by name, or empty when there is none.
std::string FieldValue(const RecordNode& node, const std::string& name);

}  // namespace host
