/*
 * Compares records field by field and describes the first difference as text, with an empty string
 * meaning equal. Small helpers compare one text or one variable, and DiffVectors applies such a
 * helper to each pair of elements and puts the element's position in front of its answer. Nested
 * lists therefore produce a path to the differing field. Wide text is converted to UTF-8 for the
 * messages.
 */
#include "common/Records.h"

#include "common/TextCodec.h"

namespace bench {
namespace {

// The quotes make an empty text or trailing blanks visible in a message.
std::string Show(const std::wstring& text) {
    std::string shown(1, '"');
    shown += WideToUtf8(text);
    shown += '"';
    return shown;
}

// Calls diff(expected, actual) for each pair and stops at the first non-empty answer. Nested calls
// build the path from the inside out: "value: 3, expected 1" becomes "Variables[0].value: 3,
// expected 1" and then "Archives[2].Variables[0].value: 3, expected 1".
template <typename T, typename Diff>
std::string DiffVectors(const char* what, const std::vector<T>& expected,
                        const std::vector<T>& actual, Diff diff) {
    // Sizes must be compared first, since the loop below indexes both vectors up to
    // expected.size(). A list of 3 where 4 were expected reports "Variables: 3 elements, expected
    // 4".
    if (expected.size() != actual.size()) {
        return std::string(what) + ": " + std::to_string(actual.size()) + " elements, expected " +
               std::to_string(expected.size());
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        std::string difference = diff(expected[i], actual[i]);
        if (!difference.empty()) {
            return std::string(what) + "[" + std::to_string(i) + "]." + difference;
        }
    }
    return {};
}

// Takes the expected text first but prints the actual one first; swapped arguments would still
// detect a difference but mislabel the two sides.
std::string DiffText(const char* what, const std::wstring& expected, const std::wstring& actual) {
    if (expected == actual) return {};
    return std::string(what) + ": " + Show(actual) + ", expected " + Show(expected);
}

std::string DiffVariable(const VariableRecord& expected, const VariableRecord& actual) {
    std::string difference = DiffText("name", expected.name, actual.name);
    // The value is looked at only when the names agree, so a wrong name hides a wrong value in the
    // same element.
    if (difference.empty() && expected.value != actual.value) {
        difference = "value: " + std::to_string(actual.value) + ", expected " +
                     std::to_string(expected.value);
    }
    return difference;
}

}  // namespace

// Stops at the first differing field. The version and the flags are reported by name alone,
// without their values.
std::string DiffHeader(const PayloadHeader& expected, const PayloadHeader& actual) {
    if (expected.packageVersion != actual.packageVersion) return "header.PackageVersion";
    if (!(expected.creationTimestamp == actual.creationTimestamp)) {
        return "header.CreationTimestamp: " + WideToUtf8(actual.creationTimestamp.ToString()) +
               ", expected " + WideToUtf8(expected.creationTimestamp.ToString());
    }
    std::string difference =
        DiffText("header.ConversationId", expected.conversationId, actual.conversationId);
    if (difference.empty())
        difference = DiffText("header.ClientId", expected.clientId, actual.clientId);
    if (difference.empty() && expected.flags != actual.flags) difference = "header.Flags";
    return difference;
}

// Leaves record.header out; a caller that wants it compared calls DiffHeader as well. Fields are
// compared in the order the reference envelope writes them, so the message names the earliest
// difference in that order.
std::string DiffContent(const RuntimeInfoRecord& expected, const RuntimeInfoRecord& actual) {
    std::string difference = DiffText("Name", expected.name, actual.name);
    if (!difference.empty()) return difference;
    difference = DiffVectors("RuntimeInstances", expected.instances, actual.instances,
                             [](const BM::CGuid& a, const BM::CGuid& b) -> std::string {
                                 // The lambda's first argument is the expected GUID and its second
                                 // the actual one, which is why b is printed before a.
                                 if (a == b) return {};
                                 return "guid: " + WideToUtf8(b.ToString()) + ", expected " +
                                        WideToUtf8(a.ToString());
                             });
    if (!difference.empty()) return difference;
    difference = DiffText("Rsa", expected.rsa, actual.rsa);
    if (!difference.empty()) return difference;
    difference =
        DiffVectors("VariablePermissions", expected.permissions, actual.permissions, DiffVariable);
    if (!difference.empty()) return difference;
    return DiffVectors("Archives", expected.archives, actual.archives,
                       [](const ArchiveRecord& a, const ArchiveRecord& b) {
                           std::string d = DiffText("Name", a.name, b.name);
                           // Each later step runs only while d is still empty; without that test a
                           // later equal field would overwrite an earlier difference with an empty
                           // string.
                           if (d.empty()) d = DiffText("Identifier", a.identifier, b.identifier);
                           if (d.empty()) {
                               d = DiffVectors("Variables", a.variables, b.variables, DiffVariable);
                           }
                           if (d.empty()) {
                               d = DiffText("BaseArchiveIdentifier", a.baseArchiveIdentifier,
                                            b.baseArchiveIdentifier);
                           }
                           return d;
                       });
}

// List order matters: the same providers in another order are reported as different.
std::string DiffProviders(const std::vector<ProviderRecord>& expected,
                          const std::vector<ProviderRecord>& actual) {
    return DiffVectors("Providers", expected, actual,
                       [](const ProviderRecord& a, const ProviderRecord& b) {
                           std::string d = DiffText("Type", a.type, b.type);
                           if (d.empty()) d = DiffText("InstanceID", a.instanceId, b.instanceId);
                           // Only the field name is given, as the two values can only be
                           // opposites.
                           if (d.empty() && a.isOnline != b.isOnline) d = "IsOnline";
                           if (d.empty()) {
                               d = DiffText("ProviderName", a.providerName, b.providerName);
                           }
                           if (d.empty()) d = DiffText("Version", a.version, b.version);
                           return d;
                       });
}

// Adds up the variables of the archives only; entries in permissions are not counted. A record
// without archives gives 0.
size_t CountVariables(const RuntimeInfoRecord& record) {
    size_t count = 0;
    for (const ArchiveRecord& archive : record.archives) count += archive.variables.size();
    return count;
}

}  // namespace bench
