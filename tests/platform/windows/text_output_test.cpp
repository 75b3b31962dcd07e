// The program's text written to a file on Windows: the UTF-8 bytes of Unix,
// with each line ended by CR LF.
#include "platform/text_output.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tibrask {
namespace {

// What write_text puts into a file, read back as bytes.
std::string written_to_file(const std::string& text) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return "";
  EXPECT_TRUE(write_text(file, text));
  std::rewind(file);
  std::string bytes;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) bytes += static_cast<char>(c);
  std::fclose(file);
  return bytes;
}

TEST(WindowsTextToAFile, EndsEachLineWithCrLf) {
  struct Case {
    const char* name;
    std::string text, bytes;
  };
  const Case kCases[] = {
      {"a list", "01. Warm Up\n02. Flat Track\n", "01. Warm Up\r\n02. Flat Track\r\n"},
      {"a blank line, at the start too", "\n\nx\n", "\r\n\r\nx\r\n"},
      {"no line end at the end", "a\nb", "a\r\nb"},
      {"a CR LF already there stays", "a\r\nb\n", "a\r\nb\r\n"},
      {"UTF-8 stays its bytes", "07. \xC3\x87\xC3\xA9\n", "07. \xC3\x87\xC3\xA9\r\n"},
      {"nothing", "", ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(written_to_file(c.text), c.bytes) << c.name;
}

}  // namespace
}  // namespace tibrask
