// The webmail service's upload host names, from the module's settings file
// (hix\HixWebUploadFileCtrl.ini below the program folder):
//
//   [Webmail]
//   UploadHosts=mail.qq.com,ftn.qq.com,upload.mail.qq.com
//
// Names are separated by commas; blanks around them are ignored. When the file, the key or
// every name is missing, the built-in default below is used: the service's mail host, its
// file-transfer host and its upload-storage host.
#pragma once

#include <string>
#include <vector>

namespace hix {

extern const char* const kDefaultWebmailHosts[3];

std::vector<std::string> ReadWebmailHosts(const std::wstring& iniPath);
// The comma-separated list parsed as ReadWebmailHosts does (empty list for no names).
std::vector<std::string> ParseWebmailHosts(const std::string& text);

}  // namespace hix
