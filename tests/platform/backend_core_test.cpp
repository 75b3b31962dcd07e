// The bookkeeping both console backends share, driven through a backend
// whose system steps follow a script: the key queue and its waits, stops
// and a lost terminal, the window that is too small, the frames and the
// pause before a report.
#include "platform/backend_core.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace tibrask {
namespace {

using std::chrono::milliseconds;

constexpr Key kA = Key::character('a');
constexpr Key kB = Key::character('b');
constexpr Key kBreak = Key::character(key_byte::kBreak);
constexpr Key kEsc = Key::character(key_byte::kEscape);

// What one look at the input finds.
struct Arrival {
  std::vector<Key> keys;
  int repeat = 1;          // each key comes this many times
  bool bell = false;       // a character that has no key
  bool stop = false;       // a stop request comes with it
  bool gone = false;       // the terminal goes away
};

// A backend whose input follows a script of arrivals, one per look, and
// whose every system step is logged. A wait with nothing left to arrive is
// a fault of the test: it is reported and ends as a stop request would.
class ScriptedBackend final : public BackendCore {
 public:
  using BackendCore::follow_window;
  using BackendCore::shown;
  using BackendCore::take_key;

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

  void bell() override { log.push_back("bell"); }

 private:
  void paint(bool everything) override {
    log.push_back(everything ? "paint all" : "paint");
    painted_over_known.push_back(shown() != nullptr);
  }
  void show_notice(int columns, int rows) override {
    log.push_back("notice " + std::to_string(columns) + "x" + std::to_string(rows));
  }
  void take_notices() override {
    take_key(kBreak, break_presses);
    break_presses = 0;
    if (resize_columns != 0) {
      log.push_back("resize");
      follow_window(resize_columns, resize_rows, true);
      resize_columns = 0;
    }
  }
  void read_input() override {
    log.push_back("read");
    if (arrivals.empty()) return;
    const Arrival arrival = arrivals.front();
    arrivals.pop_front();
    if (arrival.gone) return lose_terminal();
    for (const Key key : arrival.keys) take_key(key, arrival.repeat);
    if (arrival.bell) take_bell();
    if (arrival.stop) stop_ = true;
  }
  void wait_for_wake() override {
    log.push_back("wait");
    if (arrivals.empty()) {
      ADD_FAILURE() << "waited with nothing left to arrive";
      stop_ = true;
    }
  }
  void sleep_for(milliseconds time) override {
    log.push_back("sleep " + std::to_string(time.count()));
    clock += std::min(time, wake_after);
    if (++sleeps_ == stop_in_sleep) stop_ = true;
  }
  void flush_input() override { log.push_back("flush"); }
  bool stop_requested() const override { return stop_; }
  Clock::time_point now() const override { return clock; }

  bool stop_ = false;
  int sleeps_ = 0;
};

using Log = std::vector<std::string>;

// The keys read one by one without waiting, until none is left.
std::vector<Key> drain(ScriptedBackend& backend) {
  std::vector<Key> keys;
  for (Key key = backend.read_key(false); !key.empty() && !key.is_stop();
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

// ---- Stops ---------------------------------------------------------------

TEST(BackendCoreStops, EndEveryReadFromThenOn) {
  struct Case {
    const char* name;
    std::deque<Arrival> arrivals;
    std::vector<Key> before;  // the keys read before the stop
    bool wait;
    Log log;
  };
  const Case cases[] = {
      // Keys typed with the request are not given: the program stops first.
      {"stop_with_keys", {{{kA}, 1, false, true}}, {}, false, {"read"}},
      {"stop_during_a_wait", {{}, {{}, 1, false, true}}, {}, true, {"read", "wait", "read"}},
      {"terminal_gone", {{{kA}}, {{}, 1, false, false, true}}, {kA}, true, {"read", "read"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedBackend backend;
    backend.arrivals = c.arrivals;
    for (const Key key : c.before) EXPECT_EQ(backend.read_key(false), key);
    EXPECT_EQ(backend.read_key(c.wait), Key::stop());
    EXPECT_EQ(backend.log, c.log);
    // No further look at the input, and the stop stays.
    backend.arrivals = {{{kB}}};
    EXPECT_EQ(backend.read_key(true), Key::stop());
    EXPECT_EQ(backend.read_key(false), Key::stop());
    backend.wait_for_input();
    EXPECT_EQ(backend.log, c.log);
  }
}

// ---- The window and its frames -------------------------------------------

TEST(WindowSize, SmallerThanTheScreenInEitherDirectionIsTooSmall) {
  struct Case {
    int columns, rows;
    bool too_small;
  };
  const Case cases[] = {
      {80, 25, false}, {200, 60, false}, {79, 25, true}, {80, 24, true}, {40, 10, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(window_too_small(c.columns, c.rows), c.too_small) << c.columns << " x " << c.rows;
  }
}

TEST(BackendCoreWindow, EachFrameKnowsWhatTheWindowShows) {
  ScriptedBackend backend;
  Screen screen;
  backend.show(screen);
  screen.at(1, 1).byte = 'x';
  backend.show(screen);
  EXPECT_EQ(backend.log, (Log{"paint", "paint"}));
  // The first frame cannot know what the window showed; the second can.
  EXPECT_EQ(backend.painted_over_known, (std::vector<bool>{false, true}));
  ASSERT_NE(backend.shown(), nullptr);
  EXPECT_EQ(backend.shown()->at(1, 1).byte, 'x');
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
// waits behind the notice, so from then on every read reports a stop and
// the input is not looked at again. Once the window has grown, Esc is a key
// like any other.
TEST(BackendCoreWindow, EscOnTheNoticeEndsEveryReadFromThenOn) {
  struct Case {
    const char* name;
    std::deque<Arrival> arrivals;
    bool grow_first;  // the window is large again before the keys arrive
    std::vector<Key> keys;  // read before the end, or all of them
    bool stops;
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
    if (!c.stops) {
      EXPECT_EQ(drain(backend), c.keys);
      continue;
    }
    EXPECT_EQ(backend.read_key(true), Key::stop());
    const std::size_t looks = backend.log.size();
    backend.arrivals = {{{kB}}};
    backend.follow_window(80, 25, false);
    EXPECT_EQ(backend.read_key(true), Key::stop());
    EXPECT_EQ(backend.read_key(false), Key::stop());
    backend.wait_for_input();
    backend.pause();
    // Growing repainted the screen; the input was never looked at again.
    EXPECT_EQ(backend.log.size(), looks + 1);
    EXPECT_EQ(backend.log.back(), "paint all");
  }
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

// ---- The pause -----------------------------------------------------------

TEST(BackendCorePause, LastsItsTimeThroughEarlyWakes) {
  struct Case {
    const char* name;
    milliseconds wake_after;
    Log log;
  };
  const Case cases[] = {
      {"one_sleep", milliseconds(1000), {"sleep 500"}},
      {"woken_early", milliseconds(200), {"sleep 500", "sleep 300", "sleep 100"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedBackend backend;
    backend.wake_after = c.wake_after;
    const auto start = backend.clock;
    backend.pause();
    EXPECT_EQ(backend.log, c.log);
    EXPECT_EQ(backend.clock - start, BackendCore::kPause);
  }
}

TEST(BackendCorePause, EndsAtAStopAndFollowsTheWindow) {
  ScriptedBackend backend;
  backend.wake_after = milliseconds(100);
  backend.stop_in_sleep = 2;
  backend.resize_columns = 60;
  backend.resize_rows = 20;
  backend.pause();
  EXPECT_EQ(backend.log, (Log{"resize", "notice 60x20", "sleep 500", "sleep 400"}));
  // A pause once stopping does not wait at all.
  backend.log.clear();
  backend.pause();
  EXPECT_EQ(backend.log, Log{});
}

}  // namespace
}  // namespace tibrask
