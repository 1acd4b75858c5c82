// Passwords in decoded records: which fields hold one, and the only thing the tool shows of it,
// its length, so that a password never reaches a terminal, a log or a script's output.
#pragma once

#include <cstddef>
#include <string>

namespace host {

// The user account data's "OldPassword" and "NewPassword" (any field whose name ends in
// "Password", so that a new one is hidden too).
bool IsPasswordField(const std::string& name);

// Characters as a person counts them: a surrogate pair is one.
size_t CharacterCount(const std::wstring& text);

// "(8 characters)", "(1 character)".
std::string PasswordLengthText(const std::wstring& password);

}  // namespace host
