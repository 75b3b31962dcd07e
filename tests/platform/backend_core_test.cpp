// The decisions both console backends share, driven through a system part
// whose reports follow a script: the key queue and its waits, stop requests
// and a lost terminal, the window that is too small, Esc on its notice, the
// frames and the pause before a report.
#include "platform/backend_core.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/scripted_keyboard.hpp"

namespace tibrask {
namespace {

using std::chrono::milliseconds;

// The pause the tests ask for.
constexpr milliseconds kTestPause{50};

constexpr Key kA = Key::character('a');
constexpr Key kB = Key::character('b');
constexpr Key kBreak = Key::character(key_byte::kBreak);
using test::keys::kEsc;

// What one look at the input finds.
struct Arrival {
  std::vector<Key> keys;
  int repeat = 1;     // each key comes this many times
  bool bell = false;  // a character that has no key
  bool stop = false;  // a stop request comes with it
  bool gone = false;  // the terminal goes away
};

class ScriptedSystem;

// The backend core over a system part whose input follows a script of
// arrivals, one per look, and whose every step is logged. A wait with
// nothing left to arrive is a fault of the test: it is reported and ends as
// a stop request would.
class ScriptedBackend {
 public:
  using Clock = BackendCore::Clock;

  ScriptedBackend();

  std::deque<Arrival> arrivals;
  // Ctrl+C presses waiting beside the input, taken with the notices.
  int break_presses = 0;
  // A window size waiting beside the input (columns, rows), 0 for none.
  int resize_columns = 0;
  int resize_rows = 0;
  // Each sleep ends after this long at most (an early wake).
  milliseconds wake_after{1000};
  // A stop request arrives during the sleep of this number (from 1).
  int stop_in_sleep = 0;

  std::vector<std::string> log;
  // For each paint: whether the core knew what the window showed.
  std::vector<bool> painted_over_known;
  Clock::time_point clock{};
  bool stop = false;
  int sleeps = 0;

  // The console's side of the core.
  void show(const Screen& screen) { core_.show(screen); }
  Key read_key(bool wait) { return core_.read_key(wait); }
  void wait_for_input() { core_.wait_for_input(); }
  void discard_typeahead() { core_.discard_typeahead(); }
  void pause(milliseconds time = kTestPause) { core_.pause(time); }
  const Screen* shown() const { return core_.shown(); }

  // The system's reports, given to the core directly.
  void follow_window(int columns, int rows, bool redraw) {
    core_.take(ConsoleEvent::window(columns, rows, redraw));
  }
  void take_key(Key key) { core_.take(ConsoleEvent::typed(key)); }
  void continue_after_suspend(int columns, int rows) {
    core_.take(ConsoleEvent::continued());
    core_.take(ConsoleEvent::window(columns, rows, true));
  }

 private:
  BackendCore core_;
};

class ScriptedSystem final : public ConsoleSystem {
 public:
  explicit ScriptedSystem(ScriptedBackend& script) : s_(script) {}

  NoticeWording wording() const override { return {}; }
  WindowSize first_window() const override { return {}; }

  ConsoleEvents take_notices() override {
    ConsoleEvents events;
    if (s_.break_presses > 0) events.push_back(ConsoleEvent::control_break(s_.break_presses));
    s_.break_presses = 0;
    if (s_.resize_columns != 0) {
      s_.log.push_back("resize");
      events.push_back(ConsoleEvent::window(s_.resize_columns, s_.resize_rows, true));
      s_.resize_columns = 0;
    }
    return events;
  }
  ConsoleEvents read_input() override {
    s_.log.push_back("read");
    if (s_.arrivals.empty()) return {};
    const Arrival arrival = s_.arrivals.front();
    s_.arrivals.pop_front();
    if (arrival.gone) return {ConsoleEvent::gone()};
    ConsoleEvents events;
    for (const Key key : arrival.keys) events.push_back(ConsoleEvent::typed(key, arrival.repeat));
    if (arrival.bell) events.push_back(ConsoleEvent::bell());
    if (arrival.stop) s_.stop = true;
    return events;
  }
  ConsoleEvents wait() override {
    s_.log.push_back("wait");
    if (s_.arrivals.empty()) {
      ADD_FAILURE() << "waited with nothing left to arrive";
      s_.stop = true;
    }
    return {};
  }
  void sleep_for(milliseconds time) override {
    s_.log.push_back("sleep " + std::to_string(time.count()));
    s_.clock += std::min(time, s_.wake_after);
    if (++s_.sleeps == s_.stop_in_sleep) s_.stop = true;
  }
  void flush_input() override { s_.log.push_back("flush"); }
  void set_interrupt_keys(bool on) override {
    s_.log.push_back(on ? "interrupt keys on" : "interrupt keys off");
  }
  bool stop_requested() const override { return s_.stop; }
  Clock::time_point now() const override { return s_.clock; }

  void draw(const Screen&, const Screen* shown, bool everything) override {
    s_.log.push_back(everything ? "paint all" : "paint");
    s_.painted_over_known.push_back(shown != nullptr);
  }
  void draw_notice(const SizeNotice& notice) override {
    s_.log.push_back("notice " + std::to_string(notice.columns) + "x" +
                     std::to_string(notice.rows));
  }
  void bell() override { s_.log.push_back("bell"); }

 private:
  ScriptedBackend& s_;
};

ScriptedBackend::ScriptedBackend() : core_(std::make_unique<ScriptedSystem>(*this)) {}

using Log = std::vector<std::string>;

// The keys read one by one without waiting, until none is left.
std::vector<Key> drain(ScriptedBackend& backend) {
  std::vector<Key> keys;
  for (Key key = backend.read_key(false); !key.empty() && !key.is_ending();
       key = backend.read_key(false)) {
    keys.push_back(key);
  }
  return keys;
}

// ---- Keys ----------------------------------------------------------------

TEST(BackendCoreKeys, ComeOutInTheOrderTypedWithTheirRepeats) {
  ScriptedBackend backend;
  backend.arrivals = {{{kA, kB}, 1}, {{kB}, 3}};
  EXPECT_EQ(drain(backend), (std::vector<Key>{kA, kB, kB, kB, kB}));
}

TEST(BackendCoreKeys, APollNeverWaits) {
  ScriptedBackend backend;
  EXPECT_EQ(backend.read_key(false), Key());
  EXPECT_EQ(backend.log, (Log{"read"}));
}

TEST(BackendCoreKeys, AKeyReadWaitsUntilAKeyArrives) {
  ScriptedBackend backend;
  backend.arrivals = {{}, {}, {{kA}}};
  EXPECT_EQ(backend.read_key(true), kA);
  EXPECT_EQ(backend.log, (Log{"read", "wait", "read", "wait", "read"}));
}

TEST(BackendCoreKeys, WaitingForInputLeavesTheKeyToBeRead) {
  ScriptedBackend backend;
  backend.arrivals = {{}, {{kA}}};
  backend.wait_for_input();
  EXPECT_EQ(backend.log, (Log{"read", "wait", "read"}));
  EXPECT_EQ(backend.read_key(false), kA);
}

TEST(BackendCoreKeys, CtrlCBesideTheInputIsABreakKeyBeforeTheTypedOnes) {
  ScriptedBackend backend;
  backend.break_presses = 2;
  backend.arrivals = {{{kA}}};
  EXPECT_EQ(drain(backend), (std::vector<Key>{kBreak, kBreak, kA}));
}

TEST(BackendCoreKeys, ACharacterWithoutAKeyRings) {
  ScriptedBackend backend;
  backend.arrivals = {{{}, 1, true}};
  EXPECT_EQ(backend.read_key(false), Key());
  EXPECT_EQ(backend.log, (Log{"read", "bell"}));
}

TEST(BackendCoreKeys, DiscardingTypeaheadDropsTheQueueAndWhatTheSystemHolds) {
  ScriptedBackend backend;
  backend.arrivals = {{{kA, kB}}};
  EXPECT_EQ(backend.read_key(false), kA);
  backend.discard_typeahead();
  EXPECT_EQ(backend.read_key(false), Key());
  EXPECT_EQ(backend.log, (Log{"read", "flush", "read"}));
}

// ---- Ends ----------------------------------------------------------------

TEST(BackendCoreEnds, EndEveryReadFromThenOn) {
  struct Case {
    const char* name;
    std::deque<Arrival> arrivals;
    std::vector<Key> before;  // the keys read before the end
    bool wait;
    Log log;
    ConsoleEnd end;
  };
  const Case cases[] = {
      // Keys typed with the request are not given: the program ends first.
      {"stop_with_keys", {{{kA}, 1, false, true}}, {}, false, {"read"}, ConsoleEnd::kStopRequest},
      {"stop_during_a_wait",
       {{}, {{}, 1, false, true}},
       {},
       true,
       {"read", "wait", "read"},
       ConsoleEnd::kStopRequest},
      {"terminal_gone",
       {{{kA}}, {{}, 1, false, false, true}},
       {kA},
       true,
       {"read", "read"},
       ConsoleEnd::kGone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedBackend backend;
    backend.arrivals = c.arrivals;
    for (const Key key : c.before) EXPECT_EQ(backend.read_key(false), key);
    const Key ending = Key::ending(c.end);
    EXPECT_EQ(backend.read_key(c.wait), ending);
    EXPECT_EQ(backend.log, c.log);
    // No further look at the input, and the end stays.
    backend.arrivals = {{{kB}}};
    EXPECT_EQ(backend.read_key(true), ending);
    EXPECT_EQ(backend.read_key(false), ending);
    backend.wait_for_input();
    EXPECT_EQ(backend.log, c.log);
  }
}

// ---- The window and its frames -------------------------------------------

TEST(BackendCoreWindow, EachFrameKnowsWhatTheWindowShows) {
  ScriptedBackend backend;
  Screen screen;
  backend.show(screen);
  screen.at(1, 1).byte = 'x';
  backend.show(screen);
  EXPECT_EQ(backend.log, (Log{"paint", "paint"}));
  // The first frame cannot know what the window showed; the second can.
  EXPECT_EQ(backend.painted_over_known, (std::vector<bool>{false, true}));
  const Screen* shown = backend.shown();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->at(1, 1).byte, 'x');
}

TEST(BackendCoreWindow, ATooSmallWindowShowsTheNoticeUntilItGrows) {
  ScriptedBackend backend;
  backend.show(Screen{});
  backend.follow_window(79, 25, false);
  EXPECT_EQ(backend.shown(), nullptr);
  // Frames wait, keys and bells are lost while the notice shows.
  backend.show(Screen{});
  backend.arrivals = {{{kA}, 1, true}};
  backend.break_presses = 1;
  EXPECT_EQ(backend.read_key(false), Key());
  backend.follow_window(70, 20, false);
  backend.follow_window(80, 25, false);
  EXPECT_EQ(backend.log, (Log{"paint", "notice 79x25", "read", "notice 70x20", "paint all"}));
  EXPECT_NE(backend.shown(), nullptr);
  // Keys count again.
  backend.take_key(kB);
  EXPECT_EQ(backend.read_key(false), kB);
}

// Esc is the one key the notice takes: it ends the program whatever screen
// waits behind the notice, so from then on every read reports that end (on
// which the program throws its renames away, as after Esc in the menu), and
// the input is not looked at again. Once the window has grown, Esc is a
// key like any other.
TEST(BackendCoreWindow, EscOnTheNoticeEndsEveryReadFromThenOn) {
  struct Case {
    const char* name;
    std::deque<Arrival> arrivals;
    bool grow_first;        // the window is large again before the keys arrive
    std::vector<Key> keys;  // read before the end, or all of them
    bool ends;
  };
  const Case cases[] = {
      {"esc_alone", {{{kEsc}}}, false, {}, true},
      {"esc_among_keys", {{{kA, kEsc, kB}}}, false, {}, true},
      {"esc_after_a_wait", {{{kA}}, {{kEsc}}}, false, {}, true},
      {"esc_once_grown", {{{kA, kEsc}}}, true, {kA, kEsc}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedBackend backend;
    backend.follow_window(60, 20, false);
    if (c.grow_first) backend.follow_window(80, 25, false);
    backend.arrivals = c.arrivals;
    if (!c.ends) {
      EXPECT_EQ(drain(backend), c.keys);
      EXPECT_EQ(backend.read_key(false), Key());
      continue;
    }
    const Key ending = Key::ending(ConsoleEnd::kEscapeOnNotice);
    EXPECT_EQ(backend.read_key(true), ending);
    const std::size_t looks = backend.log.size();
    backend.arrivals = {{{kB}}};
    backend.stop = true;  // a stop request after it changes nothing
    backend.follow_window(80, 25, false);
    EXPECT_EQ(backend.read_key(true), ending);
    EXPECT_EQ(backend.read_key(false), ending);
    backend.wait_for_input();
    backend.pause();
    // Growing repainted the screen; the input was never looked at again.
    EXPECT_EQ(backend.log.size(), looks + 1);
    EXPECT_EQ(backend.log.back(), "paint all");
  }
}

// A stop request from outside ends the reads as well, and stays what they
// report: an Esc that comes with it or after it is no Esc on the notice.
TEST(BackendCoreWindow, AStopRequestOnTheNoticeIsNoEsc) {
  ScriptedBackend backend;
  backend.follow_window(60, 20, false);
  backend.arrivals = {{{kEsc}, 1, false, true}, {{kEsc}}};
  EXPECT_EQ(backend.read_key(false), Key::ending(ConsoleEnd::kStopRequest));
  EXPECT_EQ(backend.read_key(true), Key::ending(ConsoleEnd::kStopRequest));
}

TEST(BackendCoreWindow, ALargeWindowRepaintsOnlyWhenAsked) {
  ScriptedBackend backend;
  backend.follow_window(80, 25, false);
  backend.follow_window(120, 40, false);
  EXPECT_EQ(backend.log, Log{});
  backend.follow_window(120, 40, true);
  EXPECT_EQ(backend.log, Log{"paint all"});
}

TEST(BackendCoreWindow, AResizeBesideTheInputIsFollowedBeforeTheRead) {
  ScriptedBackend backend;
  backend.resize_columns = 60;
  backend.resize_rows = 20;
  EXPECT_EQ(backend.read_key(false), Key());
  EXPECT_EQ(backend.log, (Log{"resize", "notice 60x20", "read"}));
}

// After a suspend as a job, the keys typed before it are dropped, in the queue
// and in the system, and the window is drawn whole at the size it has now.
TEST(BackendCoreWindow, AContinueDropsTheKeysTypedBeforeAndRedrawsAll) {
  ScriptedBackend backend;
  backend.show(Screen{});
  backend.arrivals = {{{kA, kB}}};
  EXPECT_EQ(backend.read_key(false), kA);
  backend.continue_after_suspend(80, 25);
  EXPECT_EQ(backend.read_key(false), Key());
  EXPECT_EQ(backend.log, (Log{"paint", "read", "flush", "paint all", "read"}));
  // Continued at a size too small, it shows the notice instead.
  backend.log.clear();
  backend.continue_after_suspend(70, 20);
  EXPECT_EQ(backend.log, (Log{"flush", "notice 70x20"}));
}

// ---- The pause -----------------------------------------------------------

TEST(BackendCorePause, LastsItsTimeThroughEarlyWakes) {
  struct Case {
    const char* name;
    milliseconds wake_after;
    Log log;
  };
  const Case cases[] = {
      {"one_sleep", milliseconds(1000), {"sleep 50"}},
      {"woken_early", milliseconds(20), {"sleep 50", "sleep 30", "sleep 10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedBackend backend;
    backend.wake_after = c.wake_after;
    const auto start = backend.clock;
    backend.pause();
    EXPECT_EQ(backend.log, c.log);
    EXPECT_EQ(backend.clock - start, kTestPause);
  }
}

TEST(BackendCorePause, EndsAtAStopAndFollowsTheWindow) {
  ScriptedBackend backend;
  backend.wake_after = milliseconds(20);
  backend.stop_in_sleep = 2;
  backend.resize_columns = 60;
  backend.resize_rows = 20;
  backend.pause();
  EXPECT_EQ(backend.log, (Log{"resize", "notice 60x20", "sleep 50", "sleep 30"}));
  // A pause once stopping does not wait at all.
  backend.log.clear();
  backend.pause();
  EXPECT_EQ(backend.log, Log{});
}

}  // namespace
}  // namespace tibrask
