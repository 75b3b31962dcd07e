// The key decoder on byte streams as terminals send them: plain bytes, the
// escape sequences of each key family, unknown and broken sequences, Alt
// keys, sequences split over time, terminal strings, and typed characters
// in UTF-8, in the C locale and in locales of their own.
#include "platform/key_decoder.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "platform/cp437.hpp"
#include "tests/platform/key_event_print.hpp"
#include "tests/support/files.hpp"

namespace tibrask {

namespace {

using namespace std::chrono_literals;
using Clock = KeyDecoder::Clock;

// Shorthands for the expected events.
KeyEvent ch(char byte) { return KeyEvent::of(Key::character(static_cast<std::uint8_t>(byte))); }
KeyEvent byte(int value) { return KeyEvent::of(Key::character(static_cast<std::uint8_t>(value))); }
KeyEvent ext(int scan_code) {
  return KeyEvent::of(Key::extended(static_cast<std::uint8_t>(scan_code)));
}
const KeyEvent kBellEvent = KeyEvent::ring();
const KeyEvent kEscEvent = byte(27);
const KeyEvent kEnterEvent = byte(13);
const KeyEvent kBackspaceEvent = byte(8);
const KeyEvent kUpEvent = ext(scan::kUp);
const KeyEvent kDownEvent = ext(scan::kDown);
const KeyEvent kLeftEvent = ext(scan::kLeft);
const KeyEvent kRightEvent = ext(scan::kRight);
const KeyEvent kHomeEvent = ext(scan::kHome);
const KeyEvent kEndEvent = ext(scan::kEnd);
// Function key Fn.
KeyEvent fkey(int n) { return ext(n <= 10 ? scan::kF1 + n - 1 : scan::kF11 + n - 11); }

// Bytes that arrive together, gap after the previous arrival.
struct ByteArrival {
  // Counted from the arrival before and not from the start: gaps of 0, 80 and 80 ms put the
  // arrivals at 0, 80 and 160 ms.
  std::chrono::milliseconds gap;
  std::string bytes;
};

// Feeds the arrivals, then (when idle) lets the delay run out, and returns
// everything the decoder gave.
std::vector<KeyEvent> decode(const std::vector<ByteArrival>& arrivals, bool idle_after,
                             KeyDecoderSettings settings = {}) {
  KeyDecoder decoder(settings);
  std::vector<KeyEvent> out;
  Clock::time_point now{};
  for (const ByteArrival& arrival : arrivals) {
    now += arrival.gap;
    const auto* data = reinterpret_cast<const std::uint8_t*>(arrival.bytes.data());
    decoder.feed({data, arrival.bytes.size()}, now, out);
  }
  if (idle_after) decoder.settle(now + settings.escape_delay, out);
  return out;
}

// Bytes that arrive at once and are followed by silence.
std::vector<KeyEvent> decode_all(const std::string& bytes, KeyDecoderSettings settings = {}) {
  return decode({{0ms, bytes}}, true, settings);
}

struct StreamCase {
  const char* name;
  std::string bytes;
  // The keys for the whole stream, whichever way it is cut. A trailing 'x' in the bytes with its
  // ch('x') here shows that reading resumes at the right byte.
  std::vector<KeyEvent> expected;
};

// Runs each case with its bytes all in one read, one byte per read, and cut
// in two reads at every place. The reads follow each other well within the
// Esc delay, so every way gives the same keys.
void expect_streams(const std::vector<StreamCase>& cases, KeyDecoderSettings settings = {}) {
  const std::chrono::milliseconds gap = settings.escape_delay / 2;
  for (const StreamCase& c : cases) {
    EXPECT_EQ(decode_all(c.bytes, settings), c.expected) << c.name;
    std::vector<ByteArrival> bytewise;
    for (const char b : c.bytes) bytewise.push_back({gap, std::string(1, b)});
    EXPECT_EQ(decode(bytewise, true, settings), c.expected) << c.name << ", one byte per read";
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      const std::vector<ByteArrival> halves = {{0ms, c.bytes.substr(0, cut)},
                                               {gap, c.bytes.substr(cut)}};
      const std::vector<KeyEvent> got = decode(halves, true, settings);
      EXPECT_EQ(got, c.expected) << c.name << ", cut after byte " << cut;
      if (got != c.expected) break;  // the first place that fails is enough to show
    }
  }
}

TEST(KeyDecoderPlainBytes, BecomeTheirKeys) {
  expect_streams({
      {"letters, digits, space and '~'", "aZ5 ~", {ch('a'), ch('Z'), ch('5'), ch(' '), ch('~')}},
      {"CR and LF are Enter", "\r\n", {kEnterEvent, kEnterEvent}},
      {"DEL and BS are Backspace", "\x7f\b", {kBackspaceEvent, kBackspaceEvent}},
      {"Tab", "\t", {byte(9)}},
      {"Ctrl+C stays 3", "\x03", {byte(3)}},
      {"other control bytes stay as they are", "\x01\x1a\x1f", {byte(1), byte(0x1a), byte(0x1f)}},
      {"NUL is Ctrl+@", std::string(1, '\0'), {ext(scan::kCtrlAt)}},
      {"'[' and 'O' alone are characters", "[O", {ch('['), ch('O')}},
  });
}

TEST(KeyDecoderPlainBytes, TheEraseByteIsBackspaceOnlyWhenItIsAFreeControlByte) {
  struct Case {
    const char* name;
    int erase_byte;
    std::string bytes;
    std::vector<KeyEvent> expected;
  };
  const Case kCases[] = {
      {"Ctrl+U as erase", 0x15, "\x15", {kBackspaceEvent}},
      {"Ctrl+U without it", -1, "\x15", {byte(0x15)}},
      {"'#' as erase stays a character", '#', "#", {ch('#')}},
      {"CR as erase stays Enter", '\r', "\r", {kEnterEvent}},
      {"ESC as erase still begins sequences", 27, "\x1b[A", {kUpEvent}},
  };
  for (const Case& c : kCases) {
    KeyDecoderSettings settings;
    settings.erase_byte = c.erase_byte;
    EXPECT_EQ(decode_all(c.bytes, settings), c.expected) << c.name;
  }
}

TEST(KeyDecoderSequences, ArrowsInEveryFormAreThePlainArrows) {
  expect_streams({
      {"CSI arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {kUpEvent, kDownEvent, kRightEvent, kLeftEvent}},
      {"SS3 arrows (application cursor keys)",
       "\x1bOA\x1bOB\x1bOC\x1bOD",
       {kUpEvent, kDownEvent, kRightEvent, kLeftEvent}},
      {"Ctrl, Shift, Alt modifiers",
       "\x1b[1;5A\x1b[1;2B\x1b[1;3C\x1b[1;8D",
       {kUpEvent, kDownEvent, kRightEvent, kLeftEvent}},
      {"8-bit CSI and SS3 from a UTF-8 terminal",
       "\xc2\x9b"
       "A\xc2\x8f"
       "B",
       {kUpEvent, kDownEvent}},
      {"arrows back to back with characters",
       "x\x1b[Bx\x1bOAy",
       {ch('x'), kDownEvent, ch('x'), kUpEvent, ch('y')}},
      {"rxvt's Shift arrows",
       "\x1b[a\x1b[b\x1b[c\x1b[d",
       {kUpEvent, kDownEvent, kRightEvent, kLeftEvent}},
      {"rxvt's Ctrl arrows",
       "\x1bOa\x1bOb\x1bOc\x1bOd",
       {kUpEvent, kDownEvent, kRightEvent, kLeftEvent}},
  });
}

TEST(KeyDecoderSequences, EditingKeysInTheFormsOfEachTerminal) {
  expect_streams({
      {"Home: CSI H, SS3 H, CSI 1~, CSI 7~",
       "\x1b[H\x1bOH\x1b[1~\x1b[7~",
       {kHomeEvent, kHomeEvent, kHomeEvent, kHomeEvent}},
      {"End: CSI F, SS3 F, CSI 4~, CSI 8~",
       "\x1b[F\x1bOF\x1b[4~\x1b[8~",
       {kEndEvent, kEndEvent, kEndEvent, kEndEvent}},
      {"Ins, Del, PgUp, PgDn",
       "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {ext(scan::kInsert), ext(scan::kDelete), ext(scan::kPageUp), ext(scan::kPageDown)}},
      {"modified Del and Ctrl+End", "\x1b[3;5~\x1b[1;5F", {ext(scan::kDelete), kEndEvent}},
  });
}

// The numbers before '~' do not run on evenly: F5 is 15 but F6 is 17, and F10 is 21 but F11 is 23.
// The Linux console's form has a second '[' before its letter, so "[[A" is F1 and must not be
// taken for the arrow ESC [ A.
TEST(KeyDecoderSequences, FunctionKeysOneToTwelve) {
  expect_streams({
      {"F1-F4 as SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {fkey(1), fkey(2), fkey(3), fkey(4)}},
      {"F1-F4 with modifiers", "\x1b[1;2P\x1b[1;5S", {fkey(1), fkey(4)}},
      {"F1-F5 as CSI 11~-15~",
       "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
       {fkey(1), fkey(2), fkey(3), fkey(4), fkey(5)}},
      {"F6-F10 as CSI 17~-21~",
       "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {fkey(6), fkey(7), fkey(8), fkey(9), fkey(10)}},
      {"F11 and F12", "\x1b[23~\x1b[24~", {fkey(11), fkey(12)}},
      {"Linux console F1-F5",
       "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
       {fkey(1), fkey(2), fkey(3), fkey(4), fkey(5)}},
  });
}

TEST(KeyDecoderSequences, ApplicationKeypadGivesItsCharacters) {
  expect_streams({
      {"keypad Enter is Enter", "\x1bOM", {kEnterEvent}},
      {"keypad digits",
       "\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy",
       {ch('0'), ch('1'), ch('2'), ch('3'), ch('4'), ch('5'), ch('6'), ch('7'), ch('8'), ch('9')}},
      {"keypad operators",
       "\x1bOj\x1bOk\x1bOl\x1bOm\x1bOn\x1bOo\x1bOX",
       {ch('*'), ch('+'), ch(','), ch('-'), ch('.'), ch('/'), ch('=')}},
      {"keypad Tab", "\x1bOI", {byte(9)}},
      {"keypad 5 without Num Lock does nothing",
       "\x1bO"
       "E\x1b[E",
       {}},
  });
}

// An unknown sequence is read up to its final byte and then dropped without a bell; stopping
// earlier would type its tail. In "ESC O 5 x y" the 5 is a parameter and 'x' the final byte, so
// only 'y' is typed. For a bracketed paste just the two marks go, and the text between them is
// typed.
TEST(KeyDecoderSequences, UnknownSequencesAreSkippedWhole) {
  expect_streams({
      {"unknown tilde number", "\x1b[99~x", {ch('x')}},
      {"unknown final letter", "\x1b[5zx", {ch('x')}},
      {"Shift+Tab", "\x1b[Zx", {ch('x')}},
      {"SGR mouse report", "\x1b[<0;12;5Mx", {ch('x')}},
      {"device attributes reply", "\x1b[?1;2cx", {ch('x')}},
      {"cursor position reply", "\x1b[25;80Rx", {ch('x')}},
      {"intermediate byte", "\x1b[1 Ax", {ch('x')}},
      {"parameter after an intermediate", "\x1b[ 1Ax", {ch('x')}},
      {"colon sub-parameters", "\x1b[1:5Ax", {ch('x')}},
      {"bracketed paste marks", "\x1b[200~ab\x1b[201~", {ch('a'), ch('b')}},
      {"long parameter string", "\x1b[" + std::string(40, '1') + "~x", {ch('x')}},
      {"unknown SS3", "\x1bOzx", {ch('x')}},
      {"SS3 with a digit is a parameter", "\x1bO5xy", {ch('y')}},
      {"unknown Linux console key", "\x1b[[Zx", {ch('x')}},
  });
}

// SS3 takes parameter bytes as CSI does: xterm's Ctrl+F1 is ESC O 5 P, and
// ESC O 1;5 P in other settings. No such key is one of the console's.
TEST(KeyDecoderSequences, Ss3WithParametersIsDroppedWhole) {
  expect_streams({
      {"ESC O 5 P between letters", "A\x1bO5PB", {ch('A'), ch('B')}},
      {"ESC O 1;5 P between letters", "A\x1bO1;5PB", {ch('A'), ch('B')}},
      {"a modified arrow", "\x1bO2Ax", {ch('x')}},
      {"a keypad letter", "\x1bO5Mx", {ch('x')}},
      {"a private parameter", "\x1bO?Bx", {ch('x')}},
      {"long parameter string", "\x1bO" + std::string(40, '5') + "Px", {ch('x')}},
      {"then a plain SS3 key", "\x1bO5S\x1bOA", {kUpEvent}},
      {"8-bit SS3",
       "\xc2\x8f"
       "5Px",
       {ch('x')}},
  });
}

// rxvt sends its CSI n ~ keys with Shift as CSI n $, with Ctrl as CSI n ^
// and with both as CSI n @. Each is its key, as xterm's modified CSI n;m ~
// is, and the key after it is read as itself. '$' is an intermediate byte by
// the grammar, so it ends a sequence only in this one form.
TEST(KeyDecoderSequences, RxvtModifiedKeysAreTheirKeys) {
  const KeyEvent kInsert = ext(scan::kInsert);
  const KeyEvent kDelete = ext(scan::kDelete);
  expect_streams({
      {"Shift+F11", "\x1b[23$x", {fkey(11), ch('x')}},
      {"Ctrl+F1", "\x1b[11^x", {fkey(1), ch('x')}},
      {"Ctrl+Shift+Ins", "\x1b[2@x", {kInsert, ch('x')}},
      {"Del with each modifier", "\x1b[3$\x1b[3^\x1b[3@", {kDelete, kDelete, kDelete}},
      {"Shift+Home and Ctrl+End", "\x1b[7$\x1b[8^", {kHomeEvent, kEndEvent}},
      {"8-bit CSI",
       "\xc2\x9b"
       "24$x",
       {fkey(12), ch('x')}},
      {"a number no key sends", "\x1b[99$x\x1b[99^y\x1b[99@z", {ch('x'), ch('y'), ch('z')}},
      {"'$' after two parameters is an intermediate", "\x1b[1;2$yx", {ch('x')}},
      {"'$' with no parameter is an intermediate", "\x1b[$yx", {ch('x')}},
      {"'$' after a private marker is an intermediate", "\x1b[?2$yx", {ch('x')}},
      {"'^' and '@' after two parameters", "\x1b[3;5^\x1b[3;5@x", {ch('x')}},
      {"'^' and '@' with no parameter", "\x1b[^\x1b[@x", {ch('x')}},
  });
}

// An X10 mouse report is ESC [ M and three raw bytes: button, column and row,
// each plus 32. Whatever the bytes are, none of them is typed.
TEST(KeyDecoderSequences, AnX10MouseReportIsDroppedWhole) {
  // After ESC [ M the next three bytes are counted and not interpreted. In "ESC [ M, space, ESC,
  // [, x" the ESC and '[' are the column and the row; taken for a new sequence, they would swallow
  // the 'x' as its final byte. With parameters before the 'M' nothing is counted, and the sequence
  // ends at the 'M'.
  expect_streams({
      {"a click between letters", "A\x1b[M !!B", {ch('A'), ch('B')}},
      {"letters and DEL as coordinates", "\x1b[MaA\x7fx", {ch('x')}},
      {"high bytes are not UTF-8 here", "\x1b[M#\xc3\xa9x", {ch('x')}},
      {"bytes that would begin a sequence", "\x1b[M \x1b[x", {ch('x')}},
      {"8-bit CSI", "\xc2\x9bM !!x", {ch('x')}},
      {"with parameters it is an ordinary CSI", "\x1b[1;5Mx", {ch('x')}},
  });
}

// Terminals' own parsers skip DEL inside a sequence; after ESC alone it is
// Alt+Backspace, and after a sequence it is Backspace.
TEST(KeyDecoderSequences, DelInsideASequenceIsSkipped) {
  expect_streams({
      {"after CSI",
       "\x1b[\x7f"
       "A",
       {kUpEvent}},
      {"among parameters",
       "\x1b[1;\x7f"
       "5A",
       {kUpEvent}},
      {"before an rxvt '$'", "\x1b[23\x7f$x", {fkey(11), ch('x')}},
      {"after an intermediate",
       "\x1b[1 \x7f"
       "Ax",
       {ch('x')}},
      {"after SS3",
       "\x1bO\x7f"
       "B",
       {kDownEvent}},
      {"among SS3 parameters", "\x1bO5\x7fPx", {ch('x')}},
      {"after the Linux prefix",
       "\x1b[[\x7f"
       "A",
       {fkey(1)}},
      {"after ESC it is Alt+Backspace", "\x1b\x7fx", {ch('x')}},
      {"after a sequence it is Backspace", "\x1b[A\x7f", {kUpEvent, kBackspaceEvent}},
  });
}

TEST(KeyDecoderSequences, AControlByteInsideASequenceEndsItAndActs) {
  expect_streams({
      {"Ctrl+C inside CSI", "\x1b[1\x03", {byte(3)}},
      {"CR inside CSI", "\x1b[\r", {kEnterEvent}},
      {"ESC restarts", "\x1b[1\x1b[B", {kDownEvent}},
      {"Ctrl+C after SS3", "\x1bO\x03", {byte(3)}},
      {"Ctrl+C among SS3 parameters", "\x1bO5\x03", {byte(3)}},
      {"ESC restarts from SS3 parameters", "\x1bO1;\x1b[B", {kDownEvent}},
      {"a high byte ends SS3 parameters", "\x1bO5\xc3\xa9", {byte(0x82)}},
      {"Enter after the Linux prefix", "\x1b[[\r", {kEnterEvent}},
  });
}

TEST(KeyDecoderAlt, AKeyWithAltIsIgnoredWhole) {
  // ESC directly before a key marks it as an Alt key, and both are dropped, including all bytes of
  // a UTF-8 character or of a sequence. One ESC more makes no difference: in "ESC ESC x y" both go
  // together with the 'x', and 'y' is typed.
  expect_streams({
      {"Alt+letter", "\x1bx", {}},
      {"Alt+letter, then a letter", "\x1bxy", {ch('y')}},
      {"Alt+digit and Alt+space",
       "\x1b"
       "5\x1b ",
       {}},
      {"Alt+Enter and Alt+Backspace", "\x1b\r\x1b\x7f", {}},
      {"Alt+Ctrl+C", "\x1b\x03", {}},
      {"Alt with a UTF-8 character", "\x1b\xc3\xa9z", {ch('z')}},
      {"Alt+arrow as rxvt sends it", "\x1b\x1b[Az", {ch('z')}},
      {"Alt+SS3 arrow", "\x1b\x1bOAz", {ch('z')}},
      {"ESC ESC and a letter at once is Alt with it", "\x1b\x1bxy", {ch('y')}},
      {"Alt+[ and Alt+O settle to nothing", "\x1b[", {}},
  });
  // ESC O could still become an SS3 key, so the answer waits for the delay to run out. Neither an
  // Esc nor an 'O' may come of it then.
  EXPECT_EQ(decode_all("\x1bO"), std::vector<KeyEvent>{});
}

TEST(KeyDecoderTiming, OnlyALoneEscIsEsc) {
  struct Case {
    const char* name;
    std::vector<ByteArrival> arrivals;
    bool idle_after;
    std::vector<KeyEvent> expected;
  };
  const Case kCases[] = {
      {"ESC, then silence", {{0ms, "\x1b"}}, true, {kEscEvent}},
      {"ESC still pending before the delay", {{0ms, "\x1b"}}, false, {}},
      {"ESC, [B 30 ms later", {{0ms, "\x1b"}, {30ms, "[B"}}, true, {kDownEvent}},
      {"ESC, OB 80 ms later", {{0ms, "\x1b"}, {80ms, "OB"}}, true, {kDownEvent}},
      {"every byte 80 ms apart", {{0ms, "\x1b"}, {80ms, "["}, {80ms, "B"}}, true, {kDownEvent}},
      {"CSI parameters split", {{0ms, "\x1b[1"}, {50ms, ";5"}, {50ms, "A"}}, true, {kUpEvent}},
      {"[B 99 ms after ESC", {{0ms, "\x1b"}, {99ms, "[B"}}, true, {kDownEvent}},
      {"[B 100 ms after ESC", {{0ms, "\x1b"}, {100ms, "[B"}}, true, {kEscEvent, ch('['), ch('B')}},
      {"OB 150 ms after ESC", {{0ms, "\x1b"}, {150ms, "OB"}}, true, {kEscEvent, ch('O'), ch('B')}},
      {"letter 150 ms after ESC", {{0ms, "\x1b"}, {150ms, "x"}}, true, {kEscEvent, ch('x')}},
      {"ESC[ then B after the delay", {{0ms, "\x1b["}, {150ms, "B"}}, true, {ch('B')}},
      {"ESC O then M after the delay", {{0ms, "\x1bO"}, {150ms, "M"}}, true, {ch('M')}},
      {"unfinished CSI then a letter late",
       {{0ms, "\x1b[1;"}, {150ms, "5A"}},
       true,
       {ch('5'), ch('A')}},
      {"two lone Escs", {{0ms, "\x1b"}, {200ms, "\x1b"}}, true, {kEscEvent, kEscEvent}},
      {"Esc Esc in one read is one Esc", {{0ms, "\x1b\x1b"}}, true, {kEscEvent}},
      {"Esc, Esc 60 ms later, is one Esc", {{0ms, "\x1b"}, {60ms, "\x1b"}}, true, {kEscEvent}},
      {"Esc Esc pending before the delay", {{0ms, "\x1b"}, {60ms, "\x1b"}}, false, {}},
      {"three quick Escs are one Esc",
       {{0ms, "\x1b"}, {40ms, "\x1b"}, {40ms, "\x1b"}},
       true,
       {kEscEvent}},
      {"Esc Esc, a letter after the delay",
       {{0ms, "\x1b\x1b"}, {150ms, "x"}},
       true,
       {kEscEvent, ch('x')}},
      {"Esc Esc, then an arrow at once, is Alt+arrow",
       {{0ms, "\x1b"}, {60ms, "\x1b"}, {10ms, "[Bx"}},
       true,
       {ch('x')}},
      {"the delay after Esc Esc counts from the second Esc",
       {{0ms, "\x1b"}, {90ms, "\x1b"}, {90ms, "[Bx"}},
       true,
       {ch('x')}},
      {"X10 mouse report cut short by silence",
       {{0ms, "\x1b[M!"}, {150ms, "xy"}},
       true,
       {ch('x'), ch('y')}},
      {"X10 mouse report split", {{0ms, "\x1b[M"}, {50ms, " "}, {50ms, "!!x"}}, true, {ch('x')}},
      {"Esc after an arrow in the same read", {{0ms, "\x1b[A\x1b"}}, true, {kUpEvent, kEscEvent}},
      {"Esc after a character", {{0ms, "a\x1b"}}, true, {ch('a'), kEscEvent}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(decode(c.arrivals, c.idle_after), c.expected) << c.name;
  }
}

TEST(KeyDecoderTiming, TheDeadlineFollowsTheLastByteOfAPendingSequence) {
  KeyDecoder decoder;
  std::vector<KeyEvent> out;
  const Clock::time_point start{};
  EXPECT_EQ(decoder.deadline(), std::nullopt);

  const std::uint8_t esc[] = {0x1b};
  decoder.feed(esc, start, out);
  EXPECT_EQ(decoder.deadline(), start + kEscapeDelay);

  const std::uint8_t bracket[] = {'['};
  decoder.feed(bracket, start + 60ms, out);
  EXPECT_EQ(decoder.deadline(), start + 60ms + kEscapeDelay);
  decoder.settle(start + 60ms + kEscapeDelay - 1ms, out);
  EXPECT_TRUE(out.empty());
  EXPECT_NE(decoder.deadline(), std::nullopt);

  const std::uint8_t final_byte[] = {'B'};
  decoder.feed(final_byte, start + 120ms, out);
  EXPECT_EQ(decoder.deadline(), std::nullopt);
  EXPECT_EQ(out, std::vector<KeyEvent>{kDownEvent});

  // A lone Esc settles at its deadline, not before.
  out.clear();
  decoder.feed(esc, start + 200ms, out);
  decoder.settle(start + 299ms, out);
  EXPECT_TRUE(out.empty());
  decoder.settle(start + 300ms, out);
  EXPECT_EQ(out, std::vector<KeyEvent>{kEscEvent});
  EXPECT_EQ(decoder.deadline(), std::nullopt);
}

TEST(KeyDecoderTiming, ADelayOfItsOwnIsHonoured) {
  KeyDecoderSettings settings;
  settings.escape_delay = 300ms;
  EXPECT_EQ(decode({{0ms, "\x1b"}, {200ms, "[B"}}, true, settings),
            std::vector<KeyEvent>{kDownEvent});
  EXPECT_EQ(decode({{0ms, "\x1b"}, {300ms, "[B"}}, true, settings),
            (std::vector<KeyEvent>{kEscEvent, ch('['), ch('B')}));
}

TEST(KeyDecoderReset, DropsWhateverWasBegun) {
  struct Case {
    const char* name;
    std::string begun;
  };
  const Case kCases[] = {
      {"ESC", "\x1b"},
      {"CSI", "\x1b[1;"},
      {"SS3", "\x1bO"},
      {"SS3 parameters", "\x1bO1;"},
      {"Alt", "\x1b\x1b"},
      {"X10 mouse report", "\x1b[M!"},
      {"UTF-8 lead byte", "\xe2\x99"},
      {"OSC", "\x1b]0;ti"},
      {"8-bit DCS", "\xc2\x90q"},
      {"ESC inside a string", "\x1b_a\x1b"},
  };
  for (const Case& c : kCases) {
    KeyDecoder decoder;
    std::vector<KeyEvent> out;
    const Clock::time_point start{};
    decoder.feed({reinterpret_cast<const std::uint8_t*>(c.begun.data()), c.begun.size()}, start,
                 out);
    // out is deliberately not emptied here, so an event given before the reset or by it would show
    // in the comparison at the end.
    decoder.reset();
    EXPECT_EQ(decoder.deadline(), std::nullopt) << c.name;
    const std::uint8_t b[] = {'B'};
    // Fed only 1 ms later, well within the delay, so that any state left over would claim the
    // byte: after ESC it would be an Alt key, after ESC [ 1 ; an arrow, and inside a string it
    // would vanish.
    decoder.feed(b, start + 1ms, out);
    // One second is far past the delay, so anything still pending would have to come out before
    // the result is compared.
    decoder.settle(start + 1s, out);
    EXPECT_EQ(out, std::vector<KeyEvent>{ch('B')}) << c.name;
  }
}

TEST(KeyDecoderUtf8, TypedCharactersBecomeTheirCodePageBytes) {
  expect_streams({
      {"e acute", "\xc3\xa9", {byte(0x82)}},
      {"box line", "\xe2\x94\x80", {byte(0xC4)}},
      {"full block", "\xe2\x96\x88", {byte(0xDB)}},
      {"no-break space", "\xc2\xa0", {byte(0xFF)}},
      {"mixed with ASCII",
       "a\xc3\xbc"
       "b",
       {ch('a'), byte(0x81), ch('b')}},
  });
}

TEST(KeyDecoderUtf8, GlyphsOfControlBytesRingInsteadOfActing) {
  expect_streams({
      {"heart is not Ctrl+C", "\xe2\x99\xa5", {kBellEvent}},
      {"left arrow is not Esc", "\xe2\x86\x90", {kBellEvent}},
      {"note is not Enter", "\xe2\x99\xaa", {kBellEvent}},
      {"inverse bullet is not Backspace", "\xe2\x97\x98", {kBellEvent}},
      {"smiley is not 1", "\xe2\x98\xba", {kBellEvent}},
      {"house is not DEL", "\xe2\x8c\x82", {kBellEvent}},
      {"right arrow is not Ctrl+Z", "\xe2\x86\x92", {kBellEvent}},
      {"no glyph in the code page", "\xe2\x82\xac\xf0\x9f\x98\x80", {kBellEvent, kBellEvent}},
      {"typing goes on after the bell", "\xe2\x99\xa5x", {kBellEvent, ch('x')}},
  });
}

// Each glyph the screen shows can be typed back: from the space up it gives
// the byte it shows; the glyphs of the control bytes ring.
TEST(KeyDecoderUtf8, EveryGlyphOfTheCodePageTypesItsByteOrRings) {
  for (int value = 1; value < 256; ++value) {
    const char32_t glyph = kCp437Glyphs[static_cast<std::size_t>(value)];
    const bool control = value < 0x20 || value == 0x7F;
    const std::vector<KeyEvent> expected = {control ? kBellEvent : byte(value)};
    EXPECT_EQ(decode_all(test::utf8(glyph)), expected)
        << "byte " << value << ", U+" << std::hex << static_cast<unsigned>(glyph);
  }
}

// A broken sequence rings once for the bytes that began it, up to the byte
// that shows it broken, which is read again: an overlong form, a surrogate
// and a code point past Unicode are broken at their second byte, so each of
// their bytes rings (as Unicode counts one replacement per maximal subpart).
TEST(KeyDecoderUtf8, InvalidSequencesRingAndWhatFollowsIsRead) {
  expect_streams({
      {"lone continuation byte", "\x80x", {kBellEvent, ch('x')}},
      {"C0 and C1 lead bytes",
       "\xc0\xaf\xc1\xbf",
       {kBellEvent, kBellEvent, kBellEvent, kBellEvent}},
      {"overlong three bytes", "\xe0\x80\xafx", {kBellEvent, kBellEvent, kBellEvent, ch('x')}},
      {"overlong four bytes",
       "\xf0\x80\x80\xafx",
       {kBellEvent, kBellEvent, kBellEvent, kBellEvent, ch('x')}},
      {"surrogate", "\xed\xa0\x80x", {kBellEvent, kBellEvent, kBellEvent, ch('x')}},
      {"past U+10FFFF",
       "\xf4\x90\x80\x80x",
       {kBellEvent, kBellEvent, kBellEvent, kBellEvent, ch('x')}},
      {"cut short after three bytes", "\xf0\x9f\x98x", {kBellEvent, ch('x')}},
      {"cut short by a lead byte", "\xe2\x99\xc3\xa9", {kBellEvent, byte(0x82)}},
      {"lead byte F5", "\xf5x", {kBellEvent, ch('x')}},
      {"cut short by a letter", "\xe2\x99x", {kBellEvent, ch('x')}},
      {"cut short by an arrow", "\xc3\x1b[A", {kBellEvent, kUpEvent}},
      {"cut short by silence", "\xe2\x99", {kBellEvent}},
      {"other C1 controls", "\xc2\x85\xc2\x9a", {kBellEvent, kBellEvent}},
  });
  EXPECT_EQ(decode({{0ms, "\xe2\x99"}, {50ms, "\xa5"}}, true), std::vector<KeyEvent>{kBellEvent})
      << "a character split over two reads is one character";
  EXPECT_EQ(decode({{0ms, "\xc3"}, {50ms, "\xa9"}}, true), std::vector<KeyEvent>{byte(0x82)});
}

TEST(KeyDecoderEightBit, BytesFromEightyAreTakenAsTheyAre) {
  KeyDecoderSettings settings;
  settings.input = InputMode::kBytes;
  expect_streams(
      {
          {"high bytes", "\x82\xc4\xff", {byte(0x82), byte(0xC4), byte(0xFF)}},
          {"what would be UTF-8", "\xe2\x99\xa5", {byte(0xE2), byte(0x99), byte(0xA5)}},
          {"sequences still work", "\x1b[B\x1bOM", {kDownEvent, kEnterEvent}},
          {"Alt with a high byte", "\x1b\xe9x", {ch('x')}},
          {"raw 8-bit CSI and SS3",
           "\x9b"
           "A\x8f"
           "Bx",
           {kUpEvent, kDownEvent, ch('x')}},
          {"raw 8-bit CSI, unknown, dropped whole", "\x9b?1;2cx", {ch('x')}},
      },
      settings);
}

// A stand-in for a locale's own decoding: ISO-8859-1, each byte its code
// point.
DecodedCharacter latin1(std::span<const std::uint8_t> bytes) {
  // Status, code point and the number of bytes used. bytes[0] is read without a check, so the
  // caller must pass at least one byte.
  return {DecodedCharacter::Status::kComplete, bytes[0], 1};
}

// A stand-in for a double-byte locale (as GB2312): a byte from A1 needs a
// second from A1; A8 A6 is e acute, any other pair a character code page
// 437 lacks; 80-A0 alone are invalid.
DecodedCharacter double_byte(std::span<const std::uint8_t> bytes) {
  using Status = DecodedCharacter::Status;
  if (bytes[0] < 0xA1) return {Status::kInvalid, 0, 0};
  // Must come before bytes[1] is looked at, which would otherwise lie past the end of the span.
  // kIncomplete asks for more input, unlike kInvalid, which rejects what is there; both report 0
  // bytes used.
  if (bytes.size() < 2) return {Status::kIncomplete, 0, 0};
  if (bytes[1] < 0xA1) return {Status::kInvalid, 0, 0};
  if (bytes[0] == 0xA8 && bytes[1] == 0xA6) return {Status::kComplete, U'\u00e9', 2};
  return {Status::kComplete, U'\u4e00', 2};
}

// ---- Terminal strings -----------------------------------------------------

// Each string form, 7-bit and (in UTF-8) 8-bit, with each of its ends,
// between two letters: only the letters are typed.
const std::vector<StreamCase> kStringCases = {
    {"OSC title ended by BEL", "a\x1b]0;TITLE\x07x", {ch('a'), ch('x')}},
    {"OSC colour reply ended by ST", "a\x1b]11;rgb:0000/0000/0000\x1b\\x", {ch('a'), ch('x')}},
    {"DCS reply", "a\x1bP1$r0m\x1b\\x", {ch('a'), ch('x')}},
    {"APC", "a\x1b_Gi=1;OK\x1b\\x", {ch('a'), ch('x')}},
    {"PM", "a\x1b^note\x1b\\x", {ch('a'), ch('x')}},
    {"SOS", "a\x1bXtext\x1b\\x", {ch('a'), ch('x')}},
    {"empty OSC", "\x1b]\x07x", {ch('x')}},
    {"BEL does not end a DCS", "\x1bPq\x07#\x1b\\x", {ch('x')}},
    {"control bytes and DEL inside", "\x1b]0;a\rb\x03\x7f\t\x1b\\x", {ch('x')}},
    {"UTF-8 inside, with 9C continuation bytes", "\x1b]2;\xe2\x9c\x9c\xc5\x9c\x07x", {ch('x')}},
    {"8-bit OSC ended by 8-bit ST",
     "\xc2\x9d"
     "0;t\xc2\x9cx",
     {ch('x')}},
    {"8-bit OSC ended by BEL",
     "\xc2\x9d"
     "0;t\x07x",
     {ch('x')}},
    {"8-bit DCS",
     "\xc2\x90"
     "1$r0m\xc2\x9cx",
     {ch('x')}},
    {"8-bit APC",
     "\xc2\x9f"
     "Gi=1\xc2\x9cx",
     {ch('x')}},
    {"8-bit PM",
     "\xc2\x9e"
     "note\xc2\x9cx",
     {ch('x')}},
    {"8-bit SOS",
     "\xc2\x98"
     "text\xc2\x9cx",
     {ch('x')}},
    {"8-bit OSC ended by ESC \\",
     "\xc2\x9d"
     "0;t\x1b\\x",
     {ch('x')}},
    {"7-bit DCS ended by 8-bit ST", "\x1bPq\xc2\x9cx", {ch('x')}},
    {"strings back to back",
     "\x1b]0;a\x07\x1bPb\x1b\\\xc2\x9d"
     "c\x07x",
     {ch('x')}},
    {"after Alt, as ESC ESC ]", "\x1b\x1b]0;t\x07x", {ch('x')}},
    {"an ESC that is not ST ends it and begins a key", "\x1b]0;t\x1b[Ax", {kUpEvent, ch('x')}},
    {"an arrow right after a string", "\x1b]0;t\x07\x1b[B", {kDownEvent}},
};

TEST(KeyDecoderStrings, EveryFormIsDroppedWholeWhereTheInputIsUtf8) {
  // A string goes on until its own end and not until the first byte that looks like one. BEL ends
  // an OSC but not a DCS, and 0x9C counts as ST only as the pair C2 9C: inside E2 9C 9C it is part
  // of a character. An ESC followed by something other than a backslash ends the string too, but
  // begins a key, so "ESC [ A" there is Up.
  expect_streams(kStringCases);
  KeyDecoderSettings c_locale;
  // The same table runs again, since C2 9D and its like are valid UTF-8 and must be read as
  // introducers in this mode as well.
  c_locale.input = InputMode::kUtf8OrBytes;
  expect_streams(kStringCases, c_locale);
}

// Where each byte is a character of its own, 0x9C alone is ST.
TEST(KeyDecoderStrings, SevenBitFormsWhereEachByteIsACharacter) {
  KeyDecoderSettings settings;
  settings.input = InputMode::kBytes;
  expect_streams(
      {
          {"OSC ended by BEL", "\x1b]0;t\x07x", {ch('x')}},
          {"DCS ended by ST", "\x1bPq\x1b\\x", {ch('x')}},
          {"APC ended by 8-bit ST", "\x1b_G\x9cx", {ch('x')}},
          {"SOS with high bytes inside", "\x1bX\xe9\xc2\x1b\\x", {ch('x')}},
      },
      settings);
}

// Raw 8-bit strings as a terminal whose input is not UTF-8 sends them, each
// between two letters: only the letters are typed.
const std::vector<StreamCase> kRawStringCases = {
    {"OSC ended by 8-bit ST",
     "a\x9d"
     "0;title\x9c"
     "b",
     {ch('a'), ch('b')}},
    {"OSC ended by BEL",
     "a\x9d"
     "0;title\x07"
     "b",
     {ch('a'), ch('b')}},
    {"OSC ended by ESC \\",
     "a\x9d"
     "0;title\x1b\\b",
     {ch('a'), ch('b')}},
    {"DCS",
     "a\x90"
     "1$r0m\x9c"
     "b",
     {ch('a'), ch('b')}},
    {"SOS",
     "a\x98"
     "text\x9c"
     "b",
     {ch('a'), ch('b')}},
    {"PM",
     "a\x9e"
     "note\x9c"
     "b",
     {ch('a'), ch('b')}},
    {"APC",
     "a\x9f"
     "Gi=1\x9c"
     "b",
     {ch('a'), ch('b')}},
    {"BEL does not end a DCS",
     "a\x90q\x07\r\x9c"
     "b",
     {ch('a'), ch('b')}},
    {"a CR inside is no Enter",
     "a\x9d"
     "0;\r\n\x9c"
     "b",
     {ch('a'), ch('b')}},
    {"an 8-bit string right after a 7-bit one",
     "\x1b]0;t\x07\x9f"
     "G\x9cx",
     {ch('x')}},
};

// Where the input is not UTF-8, the raw 8-bit introducers begin strings: in
// a locale of its own (ISO-8859-1 here), where each byte is a character,
// and in the C and POSIX locales, where the byte is no part of valid UTF-8.
TEST(KeyDecoderStrings, RawEightBitFormsWhereTheInputIsNotUtf8) {
  KeyDecoderSettings latin1_locale;
  latin1_locale.input = InputMode::kLocale;
  latin1_locale.decode_character = latin1;
  KeyDecoderSettings bytes;
  bytes.input = InputMode::kBytes;
  KeyDecoderSettings c_locale;
  c_locale.input = InputMode::kUtf8OrBytes;
  for (const KeyDecoderSettings& settings : {latin1_locale, bytes, c_locale}) {
    SCOPED_TRACE("input mode " + std::to_string(static_cast<int>(settings.input)));
    expect_streams(kRawStringCases, settings);
  }
  expect_streams(
      {
          {"Latin-1 letters inside",
           "\x9d"
           "0;caf\xe9\x9cx",
           {ch('x')}},
          {"U+009C of the locale inside a 7-bit string", "\x1b_G\x9cx", {ch('x')}},
      },
      latin1_locale);
  expect_streams(
      {
          {"a 9D inside valid UTF-8 is part of its character",
           "\xe2\x80\x9d"
           "x",
           {kBellEvent, ch('x')}},
          {"9C bytes inside valid UTF-8 are no ST",
           "\x9d"
           "0;\xe2\x9c\x9c\xc5\x9c\x07x",
           {ch('x')}},
          {"a 9C after a lead byte cut short is ST",
           "\x9d"
           "0;\xe2\x9c"
           "x",
           {ch('x')}},
          {"a 9C that breaks a lead byte is ST",
           "\x90\xe0\x9c"
           "x",
           {ch('x')}},
          {"a Latin-1 byte inside",
           "\x9f"
           "G\xe9\x9cx",
           {ch('x')}},
      },
      c_locale);
}

TEST(KeyDecoderStrings, AStringEndsWhenItStopsComing) {
  struct Case {
    const char* name;
    std::vector<ByteArrival> arrivals;
    std::vector<KeyEvent> expected;
  };
  const Case kCases[] = {
      {"Alt+], letters 0.4 s later", {{0ms, "\x1b]"}, {400ms, "ab"}}, {ch('a'), ch('b')}},
      {"Alt+P, a letter after the delay", {{0ms, "\x1bP"}, {100ms, "x"}}, {ch('x')}},
      {"8-bit OSC, letters after the delay",
       {{0ms, "\xc2\x9d"}, {150ms, "ab"}},
       {ch('a'), ch('b')}},
      {"a string that keeps coming stays one",
       {{0ms, "\x1b]0;ti"}, {80ms, "tl"}, {80ms, "e\x07x"}},
       {ch('x')}},
      {"a string cut short, then typing",
       {{0ms, "\x1b]11;rgb:00"}, {150ms, "ab"}},
       {ch('a'), ch('b')}},
      {"an ESC at the end of a string cut short is no Esc",
       {{0ms, "\x1b]0;t\x1b"}, {150ms, "x"}},
       {ch('x')}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(decode(c.arrivals, true), c.expected) << c.name;
  }
}

// Every byte a string may hold, each once: all but ESC (which may begin ST),
// BEL (which ends an OSC) and 0x9C (the 8-bit ST where it is a character
// of its own); CR, LF and UTF-8's C2 among them.
std::string string_body() {
  std::string body;
  for (int value = 0; value < 256; ++value) {
    if (value != 0x1b && value != 0x07 && value != 0x9c) body += static_cast<char>(value);
  }
  return body;
}

// A string body of about size bytes: every byte value over and over, with
// a CR at every thousandth byte.
std::string long_body(std::size_t size) {
  std::string body;
  while (body.size() < size) body += string_body() + "\r";
  return body;
}

// However long a string is, nothing of it is typed: it is dropped up to its
// end, and no byte inside it is a key (not even CR). The same in every way
// the input is read.
TEST(KeyDecoderStrings, AStringOfAnyLengthIsDroppedToItsEnd) {
  const std::string body = long_body(64 * 1024);
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<KeyEvent> expected;
  };
  const Case kCases[] = {
      {"a title of 5,000 bytes between letters",
       "A\x1b]0;" + std::string(5000, 'y') + "\x1b\\B",
       {ch('A'), ch('B')}},
      {"an OSC of 64 KiB with CRs inside, ended by BEL", "\x1b]0;" + body + "\x07x", {ch('x')}},
      {"a DCS of 64 KiB ended by ST", "\x1bP" + body + "\x1b\\x", {ch('x')}},
      {"an APC of 64 KiB ended by the 8-bit ST",
       "\x1b_" + body +
           "\xc2\x9c"
           "x",
       {ch('x')}},
      {"a PM of 4,100 bytes and a CR, then silence", "\x1b^" + std::string(4100, 'z') + "\r", {}},
      {"an SOS of 64 KiB cut short by an arrow", "\x1bX" + body + "\x1b[A", {kUpEvent}},
      {"BEL does not end a long DCS",
       "\x1bP" + std::string(5000, 'q') + "\x07\r\x1b\\x",
       {ch('x')}},
  };
  KeyDecoderSettings c_locale;
  c_locale.input = InputMode::kUtf8OrBytes;
  KeyDecoderSettings bytes;
  bytes.input = InputMode::kBytes;
  for (const KeyDecoderSettings& settings : {KeyDecoderSettings{}, c_locale, bytes}) {
    for (const Case& c : kCases) {
      const std::string mode = "input mode " + std::to_string(static_cast<int>(settings.input));
      EXPECT_EQ(decode_all(c.bytes, settings), c.expected) << c.name << ", " << mode;
      // Split in reads of 1000 bytes, well within the delay of each other.
      std::vector<ByteArrival> pieces;
      for (std::size_t at = 0; at < c.bytes.size(); at += 1000) {
        pieces.push_back({10ms, c.bytes.substr(at, 1000)});
      }
      EXPECT_EQ(decode(pieces, true, settings), c.expected)
          << c.name << ", " << mode << ", in pieces";
    }
  }
}

// A long string that stops coming ends with its silence: what is typed after
// the Esc delay is typed, and nothing of the string before it.
TEST(KeyDecoderStrings, ALongStringEndsWhenItStopsComing) {
  const std::string body = long_body(8 * 1024);
  EXPECT_EQ(decode({{0ms, "A\x1b]0;" + body}, {150ms, "B"}}, true),
            (std::vector<KeyEvent>{ch('A'), ch('B')}));
  EXPECT_EQ(decode({{0ms, "\x1bP" + body}, {60ms, body}, {60ms, body + "\r"}, {150ms, "\r"}}, true),
            std::vector<KeyEvent>{kEnterEvent});
}

// ---- Typed text outside UTF-8 locales -------------------------------------

// The C and POSIX locales: valid UTF-8 is read as UTF-8; any other byte is
// a character of its own, and the raw 8-bit CSI and SS3 begin sequences.
TEST(KeyDecoderCLocale, ValidUtf8IsUtf8AndOtherBytesAreTheirOwn) {
  KeyDecoderSettings settings;
  settings.input = InputMode::kUtf8OrBytes;
  expect_streams(
      {
          {"cafe with e acute", "caf\xc3\xa9", {ch('c'), ch('a'), ch('f'), byte(0x82)}},
          {"box line and full block", "\xe2\x94\x80\xe2\x96\x88", {byte(0xC4), byte(0xDB)}},
          {"a character without a byte rings",
           "\xe2\x82\xac"
           "x",
           {kBellEvent, ch('x')}},
          {"a glyph of a control byte rings", "\xe2\x99\xa5", {kBellEvent}},
          {"a Latin-1 byte", "\xe9x", {byte(0xE9), ch('x')}},
          {"a lead byte cut short by a letter", "\xc3x", {byte(0xC3), ch('x')}},
          {"a lead byte, then a character", "\xc3\xc3\xa9", {byte(0xC3), byte(0x82)}},
          {"a lead byte cut short by an arrow",
           "\xe2\x94\x1b[A",
           {byte(0xE2), byte(0x94), kUpEvent}},
          {"overlong", "\xc0\xaf", {byte(0xC0), byte(0xAF)}},
          {"overlong three bytes", "\xe0\x80\xaf", {byte(0xE0), byte(0x80), byte(0xAF)}},
          {"surrogate", "\xed\xa0\x80", {byte(0xED), byte(0xA0), byte(0x80)}},
          {"past U+10FFFF", "\xf4\xa0\x80\x80", {byte(0xF4), byte(0xA0), byte(0x80), byte(0x80)}},
          {"a raw 0x90 that is no part of UTF-8 begins a DCS",
           "\xf4\x90\x80\x80\x9c"
           "x",
           {byte(0xF4), ch('x')}},
          {"raw 8-bit CSI",
           "\x9b"
           "Ax",
           {kUpEvent, ch('x')}},
          {"raw 8-bit SS3",
           "\x8f"
           "Bx",
           {kDownEvent, ch('x')}},
          {"raw 8-bit CSI of an unknown key",
           "\x9b"
           "99~x",
           {ch('x')}},
          {"8-bit CSI as UTF-8",
           "\xc2\x9b"
           "C",
           {kRightEvent}},
          {"Alt with a character", "\x1b\xc3\xa9x", {ch('x')}},
          {"Alt with a byte", "\x1b\xe9x", {ch('x')}},
      },
      settings);
}

TEST(KeyDecoderCLocale, ACharacterCutShortBySilenceIsReadByteByByte) {
  KeyDecoderSettings settings;
  settings.input = InputMode::kUtf8OrBytes;
  EXPECT_EQ(decode({{0ms, "\xc3"}}, true, settings), std::vector<KeyEvent>{byte(0xC3)});
  // Both bytes of the unfinished character are held back until the silence shows that no third one
  // comes. They must then come out in order, and before the 'x' that arrives later.
  EXPECT_EQ(decode({{0ms, "\xe2\x94"}, {150ms, "x"}}, true, settings),
            (std::vector<KeyEvent>{byte(0xE2), byte(0x94), ch('x')}));
  EXPECT_EQ(decode({{0ms, "\xc3"}, {50ms, "\xa9"}}, true, settings),
            std::vector<KeyEvent>{byte(0x82)});
  // 9B as the byte after a lead cut short begins a CSI, itself cut short.
  EXPECT_EQ(decode({{0ms, "\xe2\x9b"}, {150ms, "x"}}, true, settings),
            (std::vector<KeyEvent>{byte(0xE2), ch('x')}));
}

TEST(KeyDecoderLocale, CharactersAreDecodedAsTheLocaleSays) {
  KeyDecoderSettings settings;
  settings.input = InputMode::kLocale;
  settings.decode_character = latin1;
  expect_streams(
      {
          {"e acute is its code page byte", "caf\xe9", {ch('c'), ch('a'), ch('f'), byte(0x82)}},
          {"u umlaut and pound", "\xfc\xa3", {byte(0x81), byte(0x9C)}},
          {"a character code page 437 lacks rings",
           "\xa4"
           "x",
           {kBellEvent, ch('x')}},
          {"8-bit CSI and SS3",
           "\x9b"
           "A\x8f"
           "B",
           {kUpEvent, kDownEvent}},
          {"other C1 controls ring", "\x85\x9a", {kBellEvent, kBellEvent}},
          {"strings in the 7-bit form", "\x1b]0;\xe9t\x07x", {ch('x')}},
          {"Alt with a character", "\x1b\xe9x", {ch('x')}},
      },
      settings);
  settings.decode_character = double_byte;
  expect_streams(
      {
          {"e acute in two bytes", "\xa8\xa6x", {byte(0x82), ch('x')}},
          {"a character code page 437 lacks", "\xb0\xa1", {kBellEvent}},
          {"an invalid byte rings", "\x85x", {kBellEvent, ch('x')}},
          {"a second byte that does not fit", "\xa8x", {kBellEvent, ch('x')}},
          {"cut short by an arrow", "\xa8\x1b[A", {kBellEvent, kUpEvent}},
          {"0x9C is no ST where the set has no U+009C",
           "\x1b]0;\x9c"
           "a\x07x",
           {ch('x')}},
          {"a character inside a string", "\x1b]0;\xa8\xa6\x07x", {ch('x')}},
          {"a broken character inside a string", "\x1bP\xa8\x1b\\x", {ch('x')}},
      },
      settings);
  EXPECT_EQ(decode({{0ms, "\xa8"}}, true, settings), std::vector<KeyEvent>{kBellEvent})
      << "cut short by silence";
}

// Without a decoding of its own, a locale's bytes are read one by one.
TEST(KeyDecoderLocale, WithoutADecodingEachByteIsItsOwn) {
  KeyDecoderSettings settings;
  settings.input = InputMode::kLocale;
  EXPECT_EQ(decode_all("\xe9\x9b"
                       "A",
                       settings),
            (std::vector<KeyEvent>{byte(0xE9), kUpEvent}));
}

}  // namespace
}  // namespace tibrask
