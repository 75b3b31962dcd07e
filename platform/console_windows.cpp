// The console shown on the Windows console through the Win32 console API:
// a screen buffer of our own, cells written as their code page 437 glyphs,
// keys read as console input events, and the user's console handed back as
// it was on every end.
#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/console_windows.hpp"
#include "platform/cp437.hpp"
#include "platform/fatal_error.hpp"
#include "platform/stop.hpp"
#include "platform/stop_windows.hpp"
#include "platform/system_console.hpp"
#include "platform/terminal_tables.hpp"

namespace tibrask {

namespace {

// ---- Pure tables ---------------------------------------------------------

struct VirtualKeyEntry {
  std::uint16_t virtual_key;
  Key key;
};

// Keys known by their virtual key: the extended keys by their PC scan code,
// and the keys that act by their byte whatever character comes with them
// (wine gives Esc the character 0, Windows Ctrl+Backspace 127).
constexpr auto kVirtualKeys = std::to_array<VirtualKeyEntry>({
    {VK_UP, Key::extended(scan::kUp)},
    {VK_DOWN, Key::extended(scan::kDown)},
    {VK_LEFT, Key::extended(scan::kLeft)},
    {VK_RIGHT, Key::extended(scan::kRight)},
    {VK_HOME, Key::extended(scan::kHome)},
    {VK_END, Key::extended(scan::kEnd)},
    {VK_PRIOR, Key::extended(scan::kPageUp)},
    {VK_NEXT, Key::extended(scan::kPageDown)},
    {VK_INSERT, Key::extended(scan::kInsert)},
    {VK_DELETE, Key::extended(scan::kDelete)},
    {VK_F1, Key::extended(scan::kF1)},
    {VK_F2, Key::extended(scan::kF1 + 1)},
    {VK_F3, Key::extended(scan::kF1 + 2)},
    {VK_F4, Key::extended(scan::kF1 + 3)},
    {VK_F5, Key::extended(scan::kF1 + 4)},
    {VK_F6, Key::extended(scan::kF1 + 5)},
    {VK_F7, Key::extended(scan::kF1 + 6)},
    {VK_F8, Key::extended(scan::kF1 + 7)},
    {VK_F9, Key::extended(scan::kF1 + 8)},
    {VK_F10, Key::extended(scan::kF1 + 9)},
    {VK_F11, Key::extended(scan::kF11)},
    {VK_F12, Key::extended(scan::kF12)},
    {VK_RETURN, Key::character(key_byte::kEnter)},
    {VK_BACK, Key::character(key_byte::kBackspace)},
    {VK_TAB, Key::character(key_byte::kTab)},
    {VK_ESCAPE, Key::character(key_byte::kEscape)},
});

constexpr DWORD kAltKeys = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
constexpr DWORD kCtrlKeys = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;

// Changed cells closer than this on a row share a rectangle: a new
// rectangle costs about as much output as this many unchanged cells.
constexpr int kJoinGap = 8;

constexpr int kNoticeWidth = 80;
constexpr std::uint16_t kNoticeAttribute = kStartColour;

// The table's key for a virtual key, none when it has no entry.
Key virtual_key(std::uint16_t code) {
  for (const VirtualKeyEntry& entry : kVirtualKeys) {
    if (entry.virtual_key == code) return entry.key;
  }
  return Key();
}

// True when Alt is held without Ctrl; Ctrl+Alt is AltGr.
bool alt_only(std::uint32_t control_keys) {
  return (control_keys & kAltKeys) != 0 && (control_keys & kCtrlKeys) == 0;
}

// The key of a typed character (not a control code): its code page 437 byte,
// or a bell when it has none or only one below 32 or 127, which a typed
// character must never become.
EventKeys typed_character(char16_t ch, int count) {
  // The second half of a character beyond the BMP; its first half rang.
  if (ch >= 0xDC00 && ch <= 0xDFFF) return {};
  const std::optional<std::uint8_t> byte = typed_character_byte(ch);
  if (!byte) return {Key(), 0, true};
  return {Key::character(*byte), count, false};
}

// The runs of changed cells on a 0-based row, as first and last column;
// runs closer than kJoinGap unchanged cells are one.
std::vector<std::pair<int, int>> changed_runs(const Screen& shown, const Screen& wanted, int row) {
  std::vector<std::pair<int, int>> runs;
  for (int column = 0; column < kColumns; ++column) {
    if (shown.at(row + 1, column + 1) == wanted.at(row + 1, column + 1)) continue;
    if (!runs.empty() && column - runs.back().second <= kJoinGap) {
      runs.back().second = column;
    } else {
      runs.emplace_back(column, column);
    }
  }
  return runs;
}

}  // namespace

// ---- Pure decisions ------------------------------------------------------

EventKeys keys_for_event(const ConsoleKeyEvent& event) {
  const int count = std::max<int>(event.repeat_count, 1);
  if (!event.key_down) {
    // Alt+numpad entry delivers its character as Alt is released.
    if (event.virtual_key == VK_MENU && event.character != 0) {
      return typed_character(event.character, 1);
    }
    return {};
  }
  if (const Key key = virtual_key(event.virtual_key); !key.empty()) {
    // Modified extended keys act as the plain ones; Alt with a byte key is
    // an Alt key, which the program ignores.
    if (key.kind() == Key::Kind::kCharacter && alt_only(event.control_keys)) return {};
    return {key, count, false};
  }
  const char16_t ch = event.character;
  // Shift, Ctrl and Alt themselves, dead keys and sequences wine does not
  // know come with no character.
  if (ch == 0 || alt_only(event.control_keys)) return {};
  if (ch == u'\n') return {Key::character(key_byte::kEnter), count, false};
  // A control code is a Ctrl key (Ctrl+C is 3), as the terminal sends it.
  if (ch < 0x20) return {Key::character(static_cast<std::uint8_t>(ch)), count, false};
  return typed_character(ch, count);
}

std::vector<CellRect> changed_rectangles(const Screen& shown, const Screen& wanted) {
  std::vector<CellRect> rects;
  std::vector<std::size_t> open;  // the rectangles that end on the row above
  for (int row = 0; row < kRows; ++row) {
    std::vector<std::size_t> next_open;
    for (const auto& [left, right] : changed_runs(shown, wanted, row)) {
      const auto above = std::find_if(open.begin(), open.end(), [&](std::size_t i) {
        return rects[i].left == left && rects[i].right == right;
      });
      if (above != open.end()) {
        rects[*above].bottom = row;
        next_open.push_back(*above);
      } else {
        next_open.push_back(rects.size());
        rects.push_back(CellRect{row, left, row, right});
      }
    }
    open = std::move(next_open);
  }
  return rects;
}

std::uint16_t cell_attribute(std::uint8_t colour) {
  // The console numbers its colours as the PC did: blue 1, green 2, red 4,
  // bright 8.
  return static_cast<std::uint16_t>(colour & 0x0F);
}

bool window_too_small(int columns, int rows) { return columns < kColumns || rows < kRows; }

std::u16string notice_cells(int columns, int rows) {
  if (columns <= 0 || rows <= 0) return {};
  std::u16string cells(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), u' ');
  const std::vector<std::wstring> lines =
      wrap_words(size_notice(columns, rows, true), std::min(columns, kNoticeWidth));
  for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < rows; ++i) {
    const std::size_t start = i * static_cast<std::size_t>(columns);
    for (std::size_t j = 0; j < lines[i].size(); ++j) {
      cells[start + j] = static_cast<char16_t>(lines[i][j]);
    }
  }
  return cells;
}

namespace {

// ---- The backend ---------------------------------------------------------

// A handle closed when it goes out of use.
struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// Fails the console set-up: what could not be done, with the system's code.
[[noreturn]] void setup_failed(const char* what) {
  const DWORD error = GetLastError();
  throw FatalError{std::string("cannot set up the console: ") + what + " (error " +
                       std::to_string(error) + ")",
                   location::kConsoleSetup | (error & 0xFF)};
}

// Opens a console device (CONIN$ or CONOUT$) for reading and writing.
UniqueHandle open_console_device(const wchar_t* name) {
  HANDLE handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
  if (handle == INVALID_HANDLE_VALUE) return UniqueHandle(nullptr);
  return UniqueHandle(handle);
}

// What the user's console was before we took it over, given back by
// restore() on every end, and from the crash filter if the program dies.
struct SavedConsole {
  HANDLE input = nullptr;
  HANDLE output = nullptr;  // the buffer that was active
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  CONSOLE_CURSOR_INFO cursor{};
  bool have_input_mode = false;
  bool have_output_mode = false;
  bool have_cursor = false;
  bool switched = false;  // our buffer was made the active one

  SavedConsole() = default;
  SavedConsole(const SavedConsole&) = delete;
  SavedConsole& operator=(const SavedConsole&) = delete;
  ~SavedConsole() { restore(); }

  // Makes the user's buffer active again and puts the modes and cursor back.
  void restore() {
    if (switched) SetConsoleActiveScreenBuffer(output);
    switched = false;
    if (have_input_mode) SetConsoleMode(input, input_mode);
    if (have_output_mode) SetConsoleMode(output, output_mode);
    if (have_cursor) SetConsoleCursorInfo(output, &cursor);
  }
};

SavedConsole* g_crash_restore = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER g_previous_filter = nullptr;

// Gives the console back when the program dies of an unhandled exception,
// then lets the failure take its course.
LONG WINAPI restore_on_crash(EXCEPTION_POINTERS* exception) {
  if (g_crash_restore != nullptr) g_crash_restore->restore();
  g_crash_restore = nullptr;
  return g_previous_filter != nullptr ? g_previous_filter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

class WindowsConsole final : public ConsoleBackend {
 public:
  WindowsConsole();
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  void show(const Screen& screen) override;
  Key read_key(bool wait) override;
  void wait_for_input() override;
  void discard_typeahead() override;
  void bell() override;
  void pause() override;

 private:
  // Sizes our buffer to the window, at its top left, and repaints all.
  void follow_size();
  // Shows the notice of a window that is too small.
  void show_notice();
  // Brings the console up to date with the wanted screen.
  void paint(bool everything);
  // Writes the wanted cells of one rectangle.
  void write_rect(const CellRect& rect);
  // Shows the cursor where the wanted screen has it, or hides it.
  void place_cursor();
  // Takes every waiting input event into the key queue, without blocking.
  void drain_events();
  // Takes the keys of one key event.
  void take_key_event(const KEY_EVENT_RECORD& record);
  // Fills the key queue; blocks until a key or a stop when block is true.
  void pump(bool block);
  // Blocks until input or a control event arrives.
  void wait_readable();
  // The console failed under us: from now on the program is asked to stop.
  void lose_console();

  UniqueHandle input_;
  UniqueHandle output_;
  UniqueHandle buffer_;
  SavedConsole saved_;

  Screen wanted_;
  Screen shown_;
  bool shown_valid_ = false;
  bool too_small_ = false;
  int window_columns_ = kColumns;
  int window_rows_ = kRows;
  bool cursor_shown_ = false;
  COORD cursor_at_{-1, -1};
  bool lost_ = false;

  std::deque<Key> keys_;
};

WindowsConsole::WindowsConsole() {
  input_ = open_console_device(L"CONIN$");
  if (!input_) setup_failed("no console input (CONIN$)");
  // wine's console starts reading its terminal at the first look at the
  // input queue; look now, so that keys typed from here on are kept.
  INPUT_RECORD record;
  DWORD peeked = 0;
  if (!PeekConsoleInputW(input_.get(), &record, 1, &peeked)) setup_failed("reading console input");
  output_ = open_console_device(L"CONOUT$");
  if (!output_) setup_failed("no console output (CONOUT$)");

  saved_.input = input_.get();
  saved_.output = output_.get();
  saved_.have_input_mode = GetConsoleMode(input_.get(), &saved_.input_mode) != 0;
  if (!saved_.have_input_mode) setup_failed("reading the input mode");
  saved_.have_output_mode = GetConsoleMode(output_.get(), &saved_.output_mode) != 0;
  saved_.have_cursor = GetConsoleCursorInfo(output_.get(), &saved_.cursor) != 0;

  HANDLE buffer = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (buffer == INVALID_HANDLE_VALUE) setup_failed("creating a screen buffer");
  buffer_.reset(buffer);

  // Keys one by one, unprocessed (Ctrl+C is a key), with window-size events;
  // quick edit keeps the user's setting.
  const DWORD mode =
      ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS | (saved_.input_mode & ENABLE_QUICK_EDIT_MODE);
  if (!SetConsoleMode(input_.get(), mode)) setup_failed("setting the input mode");

  const CONSOLE_CURSOR_INFO hidden{saved_.have_cursor ? saved_.cursor.dwSize : 25, FALSE};
  if (!SetConsoleCursorInfo(buffer_.get(), &hidden)) setup_failed("hiding the cursor");
  if (!SetConsoleActiveScreenBuffer(buffer_.get())) setup_failed("showing our screen buffer");
  saved_.switched = true;
  g_crash_restore = &saved_;
  g_previous_filter = SetUnhandledExceptionFilter(restore_on_crash);
  follow_size();
}

// The saved console is given back as the members go, even when the set-up
// failed half way.
WindowsConsole::~WindowsConsole() {
  SetUnhandledExceptionFilter(g_previous_filter);
  g_crash_restore = nullptr;
}

void WindowsConsole::lose_console() {
  lost_ = true;
  request_stop(CTRL_CLOSE_EVENT);
}

void WindowsConsole::follow_size() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(buffer_.get(), &info)) {
    lose_console();
    return;
  }
  const SHORT columns = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
  const SHORT rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
  // A buffer just the window's size, so there is nothing to scroll to: the
  // window moves to the top left first, as the buffer may not be smaller
  // than the window around it.
  // Should either call fail, the buffer keeps room to scroll, which shows
  // nothing but blanks: the screen is drawn at its top left all the same.
  if (info.dwSize.X != columns || info.dwSize.Y != rows) {
    const SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
    if (SetConsoleWindowInfo(buffer_.get(), TRUE, &window)) {
      SetConsoleScreenBufferSize(buffer_.get(), COORD{columns, rows});
    }
  }
  window_columns_ = columns;
  window_rows_ = rows;
  too_small_ = window_too_small(columns, rows);
  shown_valid_ = false;
  if (too_small_) {
    show_notice();
  } else {
    paint(true);
  }
}

void WindowsConsole::show_notice() {
  const std::u16string text = notice_cells(window_columns_, window_rows_);
  std::vector<CHAR_INFO> cells(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    cells[i].Char.UnicodeChar = static_cast<WCHAR>(text[i]);
    cells[i].Attributes = kNoticeAttribute;
  }
  SMALL_RECT region{0, 0, static_cast<SHORT>(window_columns_ - 1),
                    static_cast<SHORT>(window_rows_ - 1)};
  const COORD size{static_cast<SHORT>(window_columns_), static_cast<SHORT>(window_rows_)};
  if (!WriteConsoleOutputW(buffer_.get(), cells.data(), size, COORD{0, 0}, &region)) {
    lose_console();
    return;
  }
  const CONSOLE_CURSOR_INFO hidden{saved_.have_cursor ? saved_.cursor.dwSize : 25, FALSE};
  SetConsoleCursorInfo(buffer_.get(), &hidden);
  cursor_shown_ = false;
}

void WindowsConsole::write_rect(const CellRect& rect) {
  const int width = rect.right - rect.left + 1;
  const int height = rect.bottom - rect.top + 1;
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::size_t i = 0;
  for (int row = rect.top; row <= rect.bottom; ++row) {
    for (int column = rect.left; column <= rect.right; ++column, ++i) {
      const Cell& cell = wanted_.at(row + 1, column + 1);
      cells[i].Char.UnicodeChar = static_cast<WCHAR>(kCp437Glyphs[cell.byte]);
      cells[i].Attributes = cell_attribute(cell.colour);
    }
  }
  SMALL_RECT region{static_cast<SHORT>(rect.left), static_cast<SHORT>(rect.top),
                    static_cast<SHORT>(rect.right), static_cast<SHORT>(rect.bottom)};
  const COORD size{static_cast<SHORT>(width), static_cast<SHORT>(height)};
  if (!WriteConsoleOutputW(buffer_.get(), cells.data(), size, COORD{0, 0}, &region)) {
    lose_console();
  }
}

void WindowsConsole::place_cursor() {
  const bool want = wanted_.cursor_visible;
  const COORD at{static_cast<SHORT>(std::clamp(wanted_.cursor_column, 1, kColumns) - 1),
                 static_cast<SHORT>(std::clamp(wanted_.cursor_row, 1, kRows) - 1)};
  if (want && (at.X != cursor_at_.X || at.Y != cursor_at_.Y || !cursor_shown_)) {
    if (!SetConsoleCursorPosition(buffer_.get(), at)) lose_console();
    cursor_at_ = at;
  }
  if (want != cursor_shown_) {
    const CONSOLE_CURSOR_INFO info{saved_.have_cursor ? saved_.cursor.dwSize : 25,
                                   want ? TRUE : FALSE};
    if (!SetConsoleCursorInfo(buffer_.get(), &info)) lose_console();
    cursor_shown_ = want;
  }
}

void WindowsConsole::paint(bool everything) {
  if (lost_) return;
  if (everything || !shown_valid_) {
    write_rect(kWholeScreen);
  } else {
    for (const CellRect& rect : changed_rectangles(shown_, wanted_)) write_rect(rect);
  }
  shown_ = wanted_;
  shown_valid_ = true;
  place_cursor();
}

void WindowsConsole::show(const Screen& screen) {
  wanted_ = screen;
  if (too_small_) return;
  paint(false);
}

void WindowsConsole::take_key_event(const KEY_EVENT_RECORD& record) {
  ConsoleKeyEvent event;
  event.key_down = record.bKeyDown != 0;
  event.repeat_count = record.wRepeatCount;
  event.virtual_key = record.wVirtualKeyCode;
  event.character = static_cast<char16_t>(record.uChar.UnicodeChar);
  event.control_keys = record.dwControlKeyState;
  const EventKeys keys = keys_for_event(event);
  // While the window is too small the screen cannot be seen: keys are lost.
  if (too_small_) return;
  if (keys.bell) bell();
  for (int i = 0; i < keys.count; ++i) keys_.push_back(keys.key);
}

void WindowsConsole::drain_events() {
  std::array<INPUT_RECORD, 64> records;
  for (;;) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(input_.get(), &waiting)) {
      lose_console();
      return;
    }
    if (waiting == 0) return;
    DWORD got = 0;
    const DWORD wanted = std::min<DWORD>(waiting, records.size());
    if (!ReadConsoleInputW(input_.get(), records.data(), wanted, &got)) {
      lose_console();
      return;
    }
    for (DWORD i = 0; i < got; ++i) {
      if (records[i].EventType == KEY_EVENT) {
        take_key_event(records[i].Event.KeyEvent);
      } else if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
        follow_size();
      }
    }
  }
}

void WindowsConsole::wait_readable() {
  const std::array<HANDLE, 2> handles = {input_.get(), stop_wake_event()};
  const DWORD count = handles[1] != nullptr ? 2 : 1;
  if (WaitForMultipleObjects(count, handles.data(), FALSE, INFINITE) == WAIT_FAILED) {
    lose_console();
  }
}

void WindowsConsole::pump(bool block) {
  for (;;) {
    if (pending_stop() != 0 || lost_) return;
    for (int breaks = take_break_keys(); breaks > 0 && !too_small_; --breaks) {
      keys_.push_back(Key::character(key_byte::kBreak));
    }
    drain_events();
    if (!keys_.empty() || !block) return;
    wait_readable();
  }
}

Key WindowsConsole::read_key(bool wait) {
  pump(wait);
  if (pending_stop() != 0 || lost_) return Key::stop();
  if (keys_.empty()) return Key();
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void WindowsConsole::wait_for_input() { pump(true); }

void WindowsConsole::discard_typeahead() {
  if (!lost_ && !FlushConsoleInputBuffer(input_.get())) lose_console();
  take_break_keys();
  keys_.clear();
}

void WindowsConsole::bell() {
  // Beep reaches a terminal under wine as a bell; a written BEL does not.
  Beep(750, 100);
}

void WindowsConsole::pause() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(500);
  for (;;) {
    if (pending_stop() != 0) return;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return;
    HANDLE wake = stop_wake_event();
    if (wake == nullptr) {
      Sleep(static_cast<DWORD>(left));
    } else {
      WaitForSingleObject(wake, static_cast<DWORD>(left));
    }
  }
}

}  // namespace

std::string console_problem() {
  DWORD mode = 0;
  if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) {
    return "standard input is not a console";
  }
  if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
    return "standard output is not a console";
  }
  return "";
}

std::unique_ptr<ConsoleBackend> open_system_console() {
  return std::make_unique<WindowsConsole>();
}

}  // namespace tibrask
