// A seam that end-to-end tests switch on for the real client through the environment:
// JC_TEST_SEAM=<folder>. Message boxes are answered from <folder>\answers.txt (words
// separated by blanks or lines: ok, cancel, abort, retry, ignore, yes, no; used in order;
// when they run out, a box gets its first button; "show" shows that box for real and takes
// the answer given to it) and every box, URL opening, exit,
// shutdown, program start and shortcut is appended to <folder>\seam.log instead of being
// performed - except the exit, which is logged and then really ends the process.
//
// seam.log holds one GBK line per effect, fields separated by tabs, with backslash, tab,
// CR and LF written as \\ \t \r \n:
//   start <process id>   (written once, when the seam is installed: a test that finds no log
//                         knows the client never got that far, rather than that it did nothing)
//   box <style in decimal> <caption> <text> <answer as Windows gives it>
//   url <url>
//   exit <code>
//   shutdown <mode> <forced 0/1> | program <command line> | shortcut <link> <target>
#pragma once
#include <string>

namespace jc {

// Installs the file seam when JC_TEST_SEAM names a folder; returns whether it did. Once per
// process (later calls do nothing).
bool InstallSeamFromEnvironment();

// The log-field escaping, for the tests that read seam.log.
std::string EscapeSeamField(const std::string& text);

}  // namespace jc
