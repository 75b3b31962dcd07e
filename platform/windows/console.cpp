// The console shown on the Windows console through the Win32 console API,
// the system part under the backend core: a screen buffer of our own, cells
// written as their code page 437 glyphs, keys read as console input events,
// and the user's console handed back as it was on every end. The frames'
// rectangles and the key mapping are worked out in console_frame and
// console_key_event; the queue, its loop and the notice in the backend core.
#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend_core.hpp"
#include "platform/console_backend.hpp"
#include "platform/console_system.hpp"
#include "platform/cp437.hpp"
#include "platform/fatal_error.hpp"
#include "platform/stop.hpp"
#include "platform/windows/console_frame.hpp"
#include "platform/windows/console_key_event.hpp"
#include "platform/windows/host.hpp"
#include "platform/windows/stop.hpp"

namespace tibrask {

namespace {

constexpr std::uint16_t kNoticeAttribute = kStartColour;

// A handle closed when it goes out of use.
struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// Fails the console set-up: what could not be done, in the system's words.
[[noreturn]] void setup_failed(const char* what) {
  const DWORD error = GetLastError();
  throw FatalError{std::string("cannot set up the console: ") + what + ": " + system_message(error),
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
// restore() on every end, and by the crash restore (stop.cpp) if the
// program dies.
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

  // Our buffer's cursor, shown or hidden, in the size of the user's (or the
  // console's usual 25 %).
  CONSOLE_CURSOR_INFO cursor_info(bool visible) const {
    return {have_cursor ? cursor.dwSize : 25, visible ? TRUE : FALSE};
  }

  // Makes the user's buffer active again and puts the modes and cursor back.
  void restore() {
    if (switched) SetConsoleActiveScreenBuffer(output);
    switched = false;
    if (have_input_mode) SetConsoleMode(input, input_mode);
    if (have_output_mode) SetConsoleMode(output, output_mode);
    if (have_cursor) SetConsoleCursorInfo(output, &cursor);
  }
};

class WindowsConsole final : public ConsoleSystem {
 public:
  WindowsConsole();
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  NoticeWording wording() const override { return {L"window", true}; }
  WindowSize first_window() const override { return first_; }

  ConsoleEvents take_notices() override;
  ConsoleEvents read_input() override;
  ConsoleEvents wait() override;
  void sleep_for(std::chrono::milliseconds time) override;
  void flush_input() override;
  void set_interrupt_keys(bool on) override;
  bool stop_requested() const override;
  Clock::time_point now() const override { return Clock::now(); }

  void draw(const Screen& wanted, const Screen* shown, bool everything) override;
  void draw_notice(const SizeNotice& notice) override;
  void bell() override;

 private:
  // Sizes our buffer to the window, at its top left, and returns its size;
  // nothing when the console failed.
  std::optional<WindowSize> follow_size();
  // Writes the cells of one rectangle of screen.
  void write_rect(const Screen& screen, const CellRect& rect);
  // Shows the cursor where screen has it, or hides it.
  void place_cursor(const Screen& screen);
  // Adds the keys of one key event to events.
  static void add_key_event(const KEY_EVENT_RECORD& record, ConsoleEvents& events);
  // The console failed under us: recorded as a stop request, as if the
  // window were closed.
  void lose_console();

  UniqueHandle input_;
  UniqueHandle output_;
  UniqueHandle buffer_;
  SavedConsole saved_;
  WindowSize first_;
  bool lost_ = false;
  bool interrupt_keys_ = false;

  bool cursor_shown_ = false;
  COORD cursor_at_{-1, -1};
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
  const DWORD mode = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
                     (saved_.input_mode & ENABLE_QUICK_EDIT_MODE);
  if (!SetConsoleMode(input_.get(), mode)) setup_failed("setting the input mode");

  const CONSOLE_CURSOR_INFO hidden = saved_.cursor_info(false);
  if (!SetConsoleCursorInfo(buffer_.get(), &hidden)) setup_failed("hiding the cursor");
  if (!SetConsoleActiveScreenBuffer(buffer_.get())) setup_failed("showing our screen buffer");
  saved_.switched = true;
  set_crash_restore([this] { saved_.restore(); });
  if (const std::optional<WindowSize> size = follow_size()) first_ = *size;
}

// The saved console is given back as the members go, even when the set-up
// failed half way.
WindowsConsole::~WindowsConsole() { clear_crash_restore(); }

void WindowsConsole::lose_console() {
  lost_ = true;
  request_stop(CTRL_CLOSE_EVENT);
}

// ---- Output --------------------------------------------------------------

std::optional<WindowSize> WindowsConsole::follow_size() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(buffer_.get(), &info)) {
    lose_console();
    return std::nullopt;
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
    if (SetConsoleWindowInfo(buffer_.get(), TRUE, &window) &&
        SetConsoleScreenBufferSize(buffer_.get(), COORD{columns, rows})) {
      // A console host may show the cursor again after a new buffer size:
      // it is set once more as it should be.
      const CONSOLE_CURSOR_INFO cursor = saved_.cursor_info(cursor_shown_);
      SetConsoleCursorInfo(buffer_.get(), &cursor);
    }
  }
  return WindowSize{columns, rows};
}

void WindowsConsole::draw_notice(const SizeNotice& notice) {
  const std::u16string text = notice_cells(notice);
  std::vector<CHAR_INFO> cells(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    cells[i].Char.UnicodeChar = static_cast<WCHAR>(text[i]);
    cells[i].Attributes = kNoticeAttribute;
  }
  SMALL_RECT region{0, 0, static_cast<SHORT>(notice.columns - 1),
                    static_cast<SHORT>(notice.rows - 1)};
  const COORD size{static_cast<SHORT>(notice.columns), static_cast<SHORT>(notice.rows)};
  if (!WriteConsoleOutputW(buffer_.get(), cells.data(), size, COORD{0, 0}, &region)) {
    lose_console();
    return;
  }
  const CONSOLE_CURSOR_INFO hidden = saved_.cursor_info(false);
  SetConsoleCursorInfo(buffer_.get(), &hidden);
  cursor_shown_ = false;
}

void WindowsConsole::write_rect(const Screen& screen, const CellRect& rect) {
  const int width = rect.right - rect.left + 1;
  const int height = rect.bottom - rect.top + 1;
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::size_t i = 0;
  for (int row = rect.top; row <= rect.bottom; ++row) {
    for (int column = rect.left; column <= rect.right; ++column, ++i) {
      const Cell& cell = screen.at(row + 1, column + 1);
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

void WindowsConsole::place_cursor(const Screen& screen) {
  const bool want = screen.cursor_visible;
  const COORD at{static_cast<SHORT>(std::clamp(screen.cursor_column, 1, kColumns) - 1),
                 static_cast<SHORT>(std::clamp(screen.cursor_row, 1, kRows) - 1)};
  if (want && (at.X != cursor_at_.X || at.Y != cursor_at_.Y || !cursor_shown_)) {
    if (!SetConsoleCursorPosition(buffer_.get(), at)) lose_console();
    cursor_at_ = at;
  }
  if (want != cursor_shown_) {
    const CONSOLE_CURSOR_INFO info = saved_.cursor_info(want);
    if (!SetConsoleCursorInfo(buffer_.get(), &info)) lose_console();
    cursor_shown_ = want;
  }
}

void WindowsConsole::draw(const Screen& wanted, const Screen* shown, bool everything) {
  if (lost_) return;
  if (everything || shown == nullptr) {
    write_rect(wanted, kWholeScreen);
  } else {
    for (const CellRect& rect : changed_rectangles(*shown, wanted)) write_rect(wanted, rect);
  }
  place_cursor(wanted);
}

void WindowsConsole::bell() {
  // Beep reaches a terminal under wine as a bell; a written BEL does not.
  Beep(750, 100);
}

// ---- Input ---------------------------------------------------------------

void WindowsConsole::add_key_event(const KEY_EVENT_RECORD& record, ConsoleEvents& events) {
  ConsoleKeyEvent event;
  event.key_down = record.bKeyDown != 0;
  event.repeat_count = record.wRepeatCount;
  event.virtual_key = record.wVirtualKeyCode;
  event.character = static_cast<char16_t>(record.uChar.UnicodeChar);
  event.control_keys = record.dwControlKeyState;
  const EventKeys keys = keys_for_event(event);
  if (keys.bell) events.push_back(ConsoleEvent::bell());
  if (keys.count > 0) events.push_back(ConsoleEvent::typed(keys.key, keys.count));
}

ConsoleEvents WindowsConsole::take_notices() {
  if (const int presses = take_break_keys(); presses > 0) {
    return {ConsoleEvent::control_break(presses)};
  }
  return {};
}

ConsoleEvents WindowsConsole::read_input() {
  std::array<INPUT_RECORD, 64> records;
  ConsoleEvents events;
  for (;;) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(input_.get(), &waiting)) {
      lose_console();
      events.push_back(ConsoleEvent::gone());
      return events;
    }
    if (waiting == 0) return events;
    DWORD got = 0;
    const DWORD asked = std::min<DWORD>(waiting, records.size());
    if (!ReadConsoleInputW(input_.get(), records.data(), asked, &got)) {
      lose_console();
      events.push_back(ConsoleEvent::gone());
      return events;
    }
    for (DWORD i = 0; i < got; ++i) {
      if (records[i].EventType == KEY_EVENT) {
        add_key_event(records[i].Event.KeyEvent, events);
      } else if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
        if (const std::optional<WindowSize> size = follow_size()) {
          events.push_back(ConsoleEvent::window(size->columns, size->rows, true));
        }
      }
    }
  }
}

ConsoleEvents WindowsConsole::wait() {
  const std::array<HANDLE, 2> handles = {input_.get(), stop_wake_event()};
  const DWORD count = handles[1] != nullptr ? 2 : 1;
  if (WaitForMultipleObjects(count, handles.data(), FALSE, INFINITE) == WAIT_FAILED) {
    lose_console();
    return {ConsoleEvent::gone()};
  }
  return {};
}

void WindowsConsole::sleep_for(std::chrono::milliseconds time) {
  HANDLE wake = stop_wake_event();
  if (wake == nullptr) {
    Sleep(static_cast<DWORD>(time.count()));
  } else {
    WaitForSingleObject(wake, static_cast<DWORD>(time.count()));
  }
}

void WindowsConsole::flush_input() {
  if (!lost_ && !FlushConsoleInputBuffer(input_.get())) lose_console();
  take_break_keys();
}

// Ctrl+C stays a key in the console's input (processed input would change
// how wine's console treats the keys typed meanwhile); where it also comes
// as a control event (wine), the handler takes that for a stop request.
void WindowsConsole::set_interrupt_keys(bool on) {
  interrupt_keys_ = on;
  set_ctrl_c_interrupts(on);
}

// While the interrupt keys are on, a Ctrl+C waiting in the input, which no
// one reads during the search, is a stop request too.
bool WindowsConsole::stop_requested() const {
  if (interrupt_keys_ && !lost_ && pending_stop() == 0) {
    std::array<INPUT_RECORD, 256> records;
    DWORD got = 0;
    if (PeekConsoleInputW(input_.get(), records.data(), records.size(), &got)) {
      for (DWORD i = 0; i < got; ++i) {
        const INPUT_RECORD& record = records[i];
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
            record.Event.KeyEvent.uChar.UnicodeChar == key_byte::kBreak) {
          request_stop(kCtrlCStop);
          break;
        }
      }
    }
  }
  return pending_stop() != 0;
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
  return std::make_unique<BackendCore>(std::make_unique<WindowsConsole>());
}

}  // namespace tibrask
