// Escape sequences follow their grammar (ECMA-48): CSI is ESC [, parameter
// bytes 0x30-0x3F, intermediate bytes 0x20-0x2F and one final byte
// 0x40-0x7E; SS3 is ESC O, parameter bytes as in CSI (xterm's modified F1-F4,
// ESC O 5 P) and one byte. Terminals add forms of their own: rxvt ends its
// modified editing and function keys in '$' (an intermediate byte by the
// grammar), '^' or '@', and an X10 mouse report is ESC [ M and three raw
// bytes. DEL inside a sequence is skipped, as terminals' own parsers do. A
// sequence is read whole before it is looked up, so an unknown one is
// dropped whole instead of leaking its tail as typed characters. The
// terminal strings (OSC ESC ], DCS ESC P, SOS ESC X, PM ESC ^, APC ESC _,
// and their 8-bit forms) run to ST (ESC \, or the 8-bit 0x9C) and OSC also
// to BEL; they are replies and reports, never keys, and are dropped whole,
// however long, up to their end or to the Esc delay's silence. Typed
// characters, and those inside a string that may be the 8-bit ST, are
// decoded one at a time with the text module's UTF-8 decoding or the
// locale's.
#include "platform/key_decoder.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/cp437.hpp"
#include "platform/text.hpp"

namespace tibrask {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kDel = 0x7F;
constexpr std::uint8_t kBel = 0x07;
// The 8-bit forms of CSI and SS3, as a UTF-8 terminal sends them.
constexpr char32_t kC1Csi = 0x9B;
constexpr char32_t kC1Ss3 = 0x8F;
// The 8-bit controls that begin a terminal string, and the one that ends it.
constexpr char32_t kC1Dcs = 0x90;
constexpr char32_t kC1Sos = 0x98;
constexpr char32_t kC1Osc = 0x9D;
constexpr char32_t kC1Pm = 0x9E;
constexpr char32_t kC1Apc = 0x9F;
constexpr char32_t kC1St = 0x9C;
// An ESC and a byte from 0x40 to 0x5F is the 8-bit control 0x40 above it.
constexpr char32_t kEscToC1 = 0x40;
// Longest parameter or intermediate string kept; a longer one is no key.
constexpr std::size_t kMaxSequenceBytes = 16;
// The raw bytes of an X10 mouse report after its ESC [ M: button, column, row.
constexpr int kMouseReportBytes = 3;

// The extended key with this scan code.
constexpr Key ext(std::uint8_t scan_code) { return Key::extended(scan_code); }
// The ordinary key with this byte.
constexpr Key chr(char byte) { return Key::character(static_cast<std::uint8_t>(byte)); }

struct FinalKey {
  char final;
  Key key;
};

struct NumberKey {
  int number;
  Key key;
};

// CSI and SS3 sequences that end in a letter. Modifier parameters (1;5A for
// Ctrl+Up) leave the key as it is; so do rxvt's modified arrows, whose
// lower-case letters are Shift (CSI a) and Ctrl (SS3 a).
constexpr auto kLetterKeys = std::to_array<FinalKey>({
    {'A', ext(scan::kUp)},
    {'B', ext(scan::kDown)},
    {'C', ext(scan::kRight)},
    {'D', ext(scan::kLeft)},
    {'H', ext(scan::kHome)},
    {'F', ext(scan::kEnd)},
    {'P', ext(scan::kF1)},
    {'Q', ext(scan::kF1 + 1)},
    {'R', ext(scan::kF1 + 2)},
    {'S', ext(scan::kF1 + 3)},
    {'a', ext(scan::kUp)},
    {'b', ext(scan::kDown)},
    {'c', ext(scan::kRight)},
    {'d', ext(scan::kLeft)},
});

// SS3 sequences of the keypad in application mode: Enter, Tab, the operators,
// the digits and '='. Keypad 5 with Num Lock off (SS3 E, CSI E) is no key of
// the console's keyboard, so it is left out and ignored.
constexpr auto kKeypadKeys = std::to_array<FinalKey>({
    {'M', chr('\r')}, {'I', chr('\t')}, {'j', chr('*')}, {'k', chr('+')}, {'l', chr(',')},
    {'m', chr('-')},  {'n', chr('.')},  {'o', chr('/')}, {'p', chr('0')}, {'q', chr('1')},
    {'r', chr('2')},  {'s', chr('3')},  {'t', chr('4')}, {'u', chr('5')}, {'v', chr('6')},
    {'w', chr('7')},  {'x', chr('8')},  {'y', chr('9')}, {'X', chr('=')},
});

// CSI n ~ sequences: the editing keys (1 and 7 Home, 4 and 8 End, as the
// VT220, rxvt and the Linux console send them) and F1 to F12. rxvt sends
// the same numbers with Shift as CSI n $, with Ctrl as CSI n ^ and with
// both as CSI n @.
constexpr auto kTildeKeys = std::to_array<NumberKey>({
    {1, ext(scan::kHome)},    {7, ext(scan::kHome)},     {4, ext(scan::kEnd)},
    {8, ext(scan::kEnd)},     {2, ext(scan::kInsert)},   {3, ext(scan::kDelete)},
    {5, ext(scan::kPageUp)},  {6, ext(scan::kPageDown)}, {11, ext(scan::kF1)},
    {12, ext(scan::kF1 + 1)}, {13, ext(scan::kF1 + 2)},  {14, ext(scan::kF1 + 3)},
    {15, ext(scan::kF1 + 4)}, {17, ext(scan::kF1 + 5)},  {18, ext(scan::kF1 + 6)},
    {19, ext(scan::kF1 + 7)}, {20, ext(scan::kF1 + 8)},  {21, ext(scan::kF1 + 9)},
    {23, ext(scan::kF11)},    {24, ext(scan::kF12)},
});

// The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
constexpr auto kLinuxFunctionKeys = std::to_array<FinalKey>({
    {'A', ext(scan::kF1)},
    {'B', ext(scan::kF1 + 1)},
    {'C', ext(scan::kF1 + 2)},
    {'D', ext(scan::kF1 + 3)},
    {'E', ext(scan::kF1 + 4)},
});

// The key a table gives for a final byte, none when it has none.
template <std::size_t N>
std::optional<KeyEvent> find_final(const std::array<FinalKey, N>& table, std::uint8_t final) {
  for (const FinalKey& entry : table) {
    if (static_cast<std::uint8_t>(entry.final) == final) return KeyEvent::of(entry.key);
  }
  return std::nullopt;
}

// The key of CSI n ~, none for a number no key sends.
std::optional<KeyEvent> find_tilde(int number) {
  for (const NumberKey& entry : kTildeKeys) {
    if (entry.number == number) return KeyEvent::of(entry.key);
  }
  return std::nullopt;
}

// True for a final byte of rxvt's modified CSI n ~ keys.
constexpr bool is_rxvt_final(std::uint8_t final) {
  return final == '$' || final == '^' || final == '@';
}

// True when parameters are one number alone, as in rxvt's CSI n $.
bool single_number(std::string_view parameters) {
  return !parameters.empty() &&
         parameters.find_first_not_of("0123456789") == std::string_view::npos;
}

// The first number of a parameter string of digits and ';' (1 when it is
// empty, as for a missing parameter); none for any other form.
std::optional<int> first_parameter(std::string_view parameters) {
  if (parameters.find_first_not_of("0123456789;") != std::string_view::npos) return std::nullopt;
  const std::string_view first = parameters.substr(0, parameters.find(';'));
  if (first.empty()) return 1;
  int number = 0;
  const auto [end, error] = std::from_chars(first.data(), first.data() + first.size(), number);
  if (error != std::errc() || end != first.data() + first.size()) return std::nullopt;
  return number;
}

// The key of a complete CSI sequence, none when it is not a known key.
std::optional<KeyEvent> csi_key(std::string_view parameters, std::string_view intermediates,
                                std::uint8_t final) {
  if (!intermediates.empty()) return std::nullopt;
  const std::optional<int> number = first_parameter(parameters);
  if (!number) return std::nullopt;  // private forms: mouse reports, replies
  if (final == '~') return find_tilde(*number);
  if (is_rxvt_final(final)) {
    if (!single_number(parameters)) return std::nullopt;
    return find_tilde(*number);
  }
  // Modified letter keys come as 1;m: another first number is no key (a
  // cursor position reply ends in R, like F3).
  if (*number != 1) return std::nullopt;
  return find_final(kLetterKeys, final);
}

// The key of an SS3 sequence, none when it is not a known key.
std::optional<KeyEvent> ss3_key(std::uint8_t final) {
  if (std::optional<KeyEvent> key = find_final(kLetterKeys, final)) return key;
  return find_final(kKeypadKeys, final);
}

// A typed character as a key, or a bell when it has no console byte.
KeyEvent character_key(char32_t ch) {
  const std::optional<std::uint8_t> byte = typed_character_byte(ch);
  if (!byte) return KeyEvent::ring();
  return KeyEvent::of(Key::character(*byte));
}

// True when control (an 8-bit control) begins a terminal string.
constexpr bool begins_string(char32_t control) {
  return control == kC1Osc || control == kC1Dcs || control == kC1Apc || control == kC1Pm ||
         control == kC1Sos;
}

// True when byte is a control byte that can stand for Backspace: not one the
// console reads as another key.
constexpr bool usable_erase_byte(int byte) {
  if (byte != kDel && (byte < 1 || byte >= 0x20)) return false;
  return byte != '\t' && byte != '\n' && byte != '\r' && byte != kEsc;
}

}  // namespace

KeyDecoder::KeyDecoder(KeyDecoderSettings settings) : settings_(settings) {
  if (!usable_erase_byte(settings_.erase_byte)) settings_.erase_byte = -1;
  if (settings_.input == InputMode::kLocale && settings_.decode_character == nullptr) {
    settings_.input = InputMode::kBytes;
  }
}

void KeyDecoder::feed(std::span<const std::uint8_t> bytes, Clock::time_point now,
                      std::vector<KeyEvent>& out) {
  settle(now, out);
  for (const std::uint8_t byte : bytes) take(byte, out);
  last_byte_ = now;
}

void KeyDecoder::settle(Clock::time_point now, std::vector<KeyEvent>& out) {
  if (state_ == State::kGround || now < last_byte_ + settings_.escape_delay) return;
  if (state_ == State::kEscape) {
    // A lone ESC, or a quick double tap of Esc: one Esc, not Alt+Esc.
    alt_ = false;
    finish(KeyEvent::of(Key::character(key_byte::kEscape)), out);
  } else if (state_ == State::kCharacter) {
    settle_character(out);
  } else {
    // Alt+[, Alt+O, a sequence cut short, or a string left unfinished
    // (Alt+] and then typing a moment later types).
    finish(std::nullopt, out);
  }
  // The bytes of a character cut short may have begun a sequence.
  if (state_ != State::kGround) settle(now, out);
}

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::deadline() const {
  if (state_ == State::kGround) return std::nullopt;
  return last_byte_ + settings_.escape_delay;
}

void KeyDecoder::reset() {
  state_ = State::kGround;
  alt_ = false;
  parameters_.clear();
  intermediates_.clear();
  malformed_ = false;
  mouse_left_ = 0;
  character_length_ = 0;
}

// Takes one byte in the current state.
void KeyDecoder::take(std::uint8_t byte, std::vector<KeyEvent>& out) {
  switch (state_) {
    case State::kGround:
      take_ground(byte, out);
      break;
    case State::kEscape:
      take_escape(byte, out);
      break;
    case State::kCsi:
      take_csi(byte, out);
      break;
    case State::kSs3:
      take_ss3(byte, out);
      break;
    case State::kCsiBracket:
      take_linux_key(byte, out);
      break;
    case State::kMouse:
      if (--mouse_left_ == 0) finish(std::nullopt, out);  // any byte counts, dropped whole
      break;
    case State::kString:
      take_string(byte, out);
      break;
    case State::kStringEscape:
      take_string_escape(byte, out);
      break;
    case State::kCharacter:
      take_character(byte, out);
      break;
  }
}

// A byte outside any sequence.
void KeyDecoder::take_ground(std::uint8_t byte, std::vector<KeyEvent>& out) {
  if (byte == kEsc) return start_sequence(State::kEscape);
  if (byte >= 0x80) return start_character(byte, out);
  Key key = Key::character(byte);
  if (byte == 0) {
    // Ctrl+@ is an extended key on the PC keyboard.
    key = ext(scan::kCtrlAt);
  } else if (byte == '\r' || byte == '\n') {
    key = Key::character(key_byte::kEnter);
  } else if (byte == kDel || byte == '\b' || byte == settings_.erase_byte) {
    key = Key::character(key_byte::kBackspace);
  }
  finish(KeyEvent::of(key), out);
}

// The byte after an ESC: a CSI or SS3 sequence begins, or the ESC was Alt
// held with a key, which is then ignored. ESC ESC is Alt with a key that
// itself begins with ESC (rxvt's Alt+arrow), ignored whole too; when nothing
// follows it in time it is a double tap of Esc instead (see settle).
void KeyDecoder::take_escape(std::uint8_t byte, std::vector<KeyEvent>& out) {
  if (byte == '[') return start_sequence(State::kCsi);
  if (byte == 'O') return start_sequence(State::kSs3);
  if (begins_string(byte + kEscToC1)) return start_string(byte + kEscToC1 == kC1Osc);
  alt_ = true;
  if (byte == kEsc) return start_sequence(State::kEscape);
  state_ = State::kGround;
  take_ground(byte, out);
}

// A byte inside a CSI sequence.
void KeyDecoder::take_csi(std::uint8_t byte, std::vector<KeyEvent>& out) {
  if (byte == kDel) return;
  const bool bare = parameters_.empty() && intermediates_.empty() && !malformed_;
  if (byte == '$' && !malformed_ && intermediates_.empty() && single_number(parameters_)) {
    // rxvt's Shift keys end in '$' where the grammar would still wait for a
    // final byte; CSI n $ is no other sequence a terminal sends.
    finish(csi_key(parameters_, intermediates_, byte), out);
  } else if (byte >= 0x30 && byte <= 0x3F) {
    // Parameters after intermediates break the grammar.
    malformed_ = malformed_ || !intermediates_.empty() || parameters_.size() == kMaxSequenceBytes;
    if (!malformed_) parameters_ += static_cast<char>(byte);
  } else if (byte >= 0x20 && byte <= 0x2F) {
    malformed_ = malformed_ || intermediates_.size() == kMaxSequenceBytes;
    if (!malformed_) intermediates_ += static_cast<char>(byte);
  } else if (byte >= 0x40 && byte < kDel) {
    // The Linux console's F1-F5 put a second '[' where a final byte stands.
    if (byte == '[' && bare) return start_sequence(State::kCsiBracket);
    if (byte == 'M' && bare) {
      // An X10 mouse report: its three bytes may be anything, so they are
      // counted, not parsed.
      state_ = State::kMouse;
      mouse_left_ = kMouseReportBytes;
      return;
    }
    finish(malformed_ ? std::nullopt : csi_key(parameters_, intermediates_, byte), out);
  } else {
    // A control or non-ASCII byte ends the sequence unfinished and stands alone.
    finish(std::nullopt, out);
    take_ground(byte, out);
  }
}

// A byte after ESC O: parameter bytes gather until the final byte. SS3 with
// parameters (xterm's Ctrl+F1 as ESC O 5 P or ESC O 1;5 P) is no key of
// the console's and is dropped whole.
void KeyDecoder::take_ss3(std::uint8_t byte, std::vector<KeyEvent>& out) {
  if (byte == kDel) return;
  if (byte < 0x20 || byte > kDel) {
    finish(std::nullopt, out);  // not a sequence after all: the byte stands alone
    take_ground(byte, out);
  } else if (byte >= 0x30 && byte <= 0x3F) {
    if (parameters_.size() < kMaxSequenceBytes) parameters_ += static_cast<char>(byte);
  } else {
    finish(parameters_.empty() ? ss3_key(byte) : std::nullopt, out);
  }
}

// The byte after the Linux console's ESC [ [: the letter of F1 to F5.
void KeyDecoder::take_linux_key(std::uint8_t byte, std::vector<KeyEvent>& out) {
  if (byte == kDel) return;
  if (byte < 0x20 || byte > kDel) {
    finish(std::nullopt, out);  // not a sequence after all: the byte stands alone
    take_ground(byte, out);
  } else {
    finish(find_final(kLinuxFunctionKeys, byte), out);
  }
}

// Begins a terminal string; osc: it is an OSC, which BEL also ends.
void KeyDecoder::start_string(bool osc) {
  state_ = State::kString;
  osc_ = osc;
  character_length_ = 0;
}

// A byte inside a terminal string: ST or, for OSC, BEL ends it; an ESC may
// begin ST; a byte from 0x80 may begin the 8-bit ST; any other byte is
// dropped with the string, which keeps nothing of it.
void KeyDecoder::take_string(std::uint8_t byte, std::vector<KeyEvent>& out) {
  if (character_length_ > 0) return take_string_character(byte, out);
  take_string_byte(byte, out);
}

// A byte inside a terminal string outside any character begun there.
void KeyDecoder::take_string_byte(std::uint8_t byte, std::vector<KeyEvent>& out) {
  if (byte == kEsc) {
    state_ = State::kStringEscape;
    return;
  }
  if (osc_ && byte == kBel) return finish(std::nullopt, out);
  if (byte < 0x80) return;
  // Where each byte is a character, 0x9C alone is ST.
  if (settings_.input == InputMode::kBytes) {
    if (byte == kC1St) finish(std::nullopt, out);
    return;
  }
  take_string_character(byte, out);
}

// A byte of a character inside a terminal string: the 8-bit ST ends the
// string, any other character is dropped. A broken character is dropped
// too (in the C and POSIX locales its bytes are read one by one, so that a
// raw 0x9C that is no part of valid UTF-8 is ST) and the byte that broke it
// is read again.
void KeyDecoder::take_string_character(std::uint8_t byte, std::vector<KeyEvent>& out) {
  const std::optional<CollectedCharacter> collected = collect_character(byte);
  if (!collected) return;
  const auto& [decoded, taken, length] = *collected;
  if (decoded.status == DecodedCharacter::Status::kComplete) {
    if (decoded.ch == kC1St) return finish(std::nullopt, out);
    const std::size_t used = std::clamp<std::size_t>(decoded.length, 1, length);
    return retake({taken.data() + used, length - used}, out);
  }
  if (settings_.input == InputMode::kUtf8OrBytes) {
    if (taken[0] == kC1St) return finish(std::nullopt, out);
    return retake({taken.data() + 1, length - 1}, out);
  }
  const std::size_t broken = length == 1 ? 1 : length - 1;
  retake({taken.data() + broken, length - broken}, out);
}

// The byte after an ESC inside a terminal string: a backslash completes ST; any
// other byte ends the string unfinished, and the ESC begins what follows.
void KeyDecoder::take_string_escape(std::uint8_t byte, std::vector<KeyEvent>& out) {
  finish(std::nullopt, out);
  if (byte == '\\') return;
  start_sequence(State::kEscape);
  take_escape(byte, out);
}

// A byte from 0x80 read as a character of its own, its code page 437 byte;
// the 8-bit CSI and SS3 begin their sequences, and the 8-bit string
// introducers their strings.
void KeyDecoder::take_byte_rule(std::uint8_t byte, std::vector<KeyEvent>& out) {
  state_ = State::kGround;
  if (byte == kC1Csi) return start_sequence(State::kCsi);
  if (byte == kC1Ss3) return start_sequence(State::kSs3);
  if (begins_string(byte)) return start_string(byte == kC1Osc);
  finish(KeyEvent::of(Key::character(byte)), out);
}

// The first byte from 0x80 of a typed character.
void KeyDecoder::start_character(std::uint8_t byte, std::vector<KeyEvent>& out) {
  if (settings_.input == InputMode::kBytes) return take_byte_rule(byte, out);
  state_ = State::kCharacter;
  character_length_ = 0;
  take_character(byte, out);
}

// A further byte of the typed character under way: a complete character is
// taken. A broken one rings once for the bytes that began it, in UTF-8 as
// in a locale of its own, or in the C locale is read byte by byte; the
// bytes after it are read again.
void KeyDecoder::take_character(std::uint8_t byte, std::vector<KeyEvent>& out) {
  const std::optional<CollectedCharacter> collected = collect_character(byte);
  if (!collected) return;
  const auto& [decoded, taken, length] = *collected;
  state_ = State::kGround;
  std::size_t used = 1;
  if (decoded.status == DecodedCharacter::Status::kComplete) {
    used = std::clamp<std::size_t>(decoded.length, 1, length);
    finish_character(decoded.ch, out);
  } else if (settings_.input == InputMode::kUtf8OrBytes) {
    take_byte_rule(taken[0], out);
  } else {
    // The bytes before the last began a character the last byte broke.
    if (length > 1) used = length - 1;
    finish(KeyEvent::ring(), out);
  }
  retake({taken.data() + used, length - used}, out);
}

// Adds a byte to the character under way. Until the bytes decode, or break
// the character, or fill its room, nothing; then they are taken out of the
// decoder with what they decode to.
std::optional<KeyDecoder::CollectedCharacter> KeyDecoder::collect_character(std::uint8_t byte) {
  character_[character_length_++] = byte;
  const DecodedCharacter decoded = decode({character_.data(), character_length_});
  if (decoded.status == DecodedCharacter::Status::kIncomplete &&
      character_length_ < character_.size()) {
    return std::nullopt;
  }
  const CollectedCharacter collected{decoded, character_, character_length_};
  character_length_ = 0;
  return collected;
}

// A typed character decoded: its code page 437 byte or a bell, or the 8-bit
// control that begins a sequence or a string.
void KeyDecoder::finish_character(char32_t ch, std::vector<KeyEvent>& out) {
  if (ch == kC1Csi) return start_sequence(State::kCsi);
  if (ch == kC1Ss3) return start_sequence(State::kSs3);
  if (begins_string(ch)) return start_string(ch == kC1Osc);
  finish(character_key(ch), out);
}

// A typed character cut short by silence: a bell in UTF-8 and in a locale
// of its own; in the C locale its bytes are read one by one.
void KeyDecoder::settle_character(std::vector<KeyEvent>& out) {
  const std::array<std::uint8_t, 8> taken = character_;
  const std::size_t length = character_length_;
  character_length_ = 0;
  state_ = State::kGround;
  if (settings_.input != InputMode::kUtf8OrBytes) return finish(KeyEvent::ring(), out);
  take_byte_rule(taken[0], out);
  retake({taken.data() + 1, length - 1}, out);
}

// The character at the start of bytes, in UTF-8 or in the locale's set.
DecodedCharacter KeyDecoder::decode(std::span<const std::uint8_t> bytes) const {
  if (settings_.input == InputMode::kLocale) return settings_.decode_character(bytes);
  return decode_utf8_character(bytes);
}

// Reads bytes again, in whatever state the decoder is in now.
void KeyDecoder::retake(std::span<const std::uint8_t> bytes, std::vector<KeyEvent>& out) {
  for (const std::uint8_t byte : bytes) take(byte, out);
}

// Enters a state that waits for more bytes.
void KeyDecoder::start_sequence(State state) {
  state_ = state;
  parameters_.clear();
  intermediates_.clear();
  malformed_ = false;
}

// Ends the key or string under way with event (none: nothing to give); a
// key that followed an ESC as Alt is dropped.
void KeyDecoder::finish(std::optional<KeyEvent> event, std::vector<KeyEvent>& out) {
  state_ = State::kGround;
  character_length_ = 0;
  if (event && !alt_) out.push_back(*event);
  alt_ = false;
}

}  // namespace tibrask
