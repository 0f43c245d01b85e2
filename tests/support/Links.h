// Directory links for tests: a junction where the system makes them, or,
// under Wine (whose Windows calls for links do nothing in this version), a
// symbolic link made on the host side, which Wine shows as a reparse point.
#pragma once

#include <string>

namespace vexa::test {

// Makes `link` a link to the existing folder `target`; true once `link`
// shows as a reparse point.
bool MakeDirectoryLink(const std::wstring& link, const std::wstring& target);

}  // namespace vexa::test
