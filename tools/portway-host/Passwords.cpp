/*
 * Recognises password fields by name and describes a password by its length alone.
 */
#include "Passwords.h"

#include <cstdint>

namespace host {

bool IsPasswordField(const std::string& name) {
    static const std::string suffix = "Password";
    // The size test comes first because the subtraction would wrap for a shorter name.
    // "OldPassword" is compared from position 3; case matters.
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

size_t CharacterCount(const std::wstring& text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto unit = static_cast<uint32_t>(text[i]);
        // D83D DE00 0041 counts as 2: the pair, then the letter. A surrogate without its partner
        // counts as one, and the bounds test guards the look ahead at the last unit.
        const bool pairs = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() &&
                           static_cast<uint32_t>(text[i + 1]) >= 0xDC00 &&
                           static_cast<uint32_t>(text[i + 1]) <= 0xDFFF;
        if (pairs) ++i;
        ++count;
    }
    return count;
}

std::string PasswordLengthText(const std::wstring& password) {
    const size_t count = CharacterCount(password);
    // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) on the chained operator+ form.
    std::string text = "(";
    text += std::to_string(count);
    text += count == 1 ? " character)" : " characters)";
    return text;
}

}  // namespace host
