#include "engine/ads/HouseAdNetwork.h"

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <deque>
#include <mutex>
#include <thread>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/ads/AdEventQueue.h"
#include "engine/base/Random.h"

namespace engine {

namespace house {
class HouseAd;
}
using house::HouseAd;

// The network's thread runs in lockstep with the main thread: work handed over between
// frames only queues up, and each frame's Advance hands the queue and the frame's time to
// the thread and waits until it is done. The two never run at once, so what the game sees
// of the network (loaded states, the panel, the events queued for the frame) depends on
// the frames alone, never on how the threads are scheduled.
//
// A frame in which nothing falls due (no job, no timer reached, no change of the panel's
// seconds) is not handed over: its time step is kept, and the thread later runs every kept
// step as the tick it would have had, before anything newer. The clock, the timers and the
// events come out exactly as if it had been woken every frame.
//
// Everything below `worker` is touched by the network's thread only, except where noted.
struct HouseAdNetwork::Core : std::enable_shared_from_this<HouseAdNetwork::Core> {
    std::mutex mutex;
    std::condition_variable wake, caughtUp;
    std::deque<std::function<void()>> jobs; // queued by the main thread, run in Advance
    bool running = false;                   // the thread is working through a batch
    bool stopping = false;
    double idle = 0;             // time not yet handed to the network's thread
    std::atomic<int> busy{0};    // timers waiting plus a panel on screen
    std::thread worker;
    std::uint64_t wakes = 0;     // batches the thread was woken for (main thread)

    // Main thread: ticks held back while nothing falls due, each to run as its own tick.
    std::vector<double> keptTicks;
    // What the main thread needs to know when something falls due, written by the
    // network's thread at the end of each batch (under `mutex`, while the main thread waits).
    struct Due {
        double now = 0;
        double nextTimer = std::numeric_limits<double>::infinity();
        std::optional<AdPanel> panel; // the panel counting down, with its end
        double panelEndsAt = 0;
    } due;

    std::atomic<double> failRate{0};
    std::atomic<AdPresenter*> presenter{nullptr};
    mutable std::mutex panelMutex;
    std::optional<AdPanel> panel; // a copy for the main thread, under panelMutex

    Settings settings;
    Random random;
    double now = 0;
    struct Timer {
        double at;
        std::uint64_t order;
        std::function<void()> fire;
    };
    std::vector<Timer> timers;
    std::uint64_t nextTimer = 0;
    struct Showing {
        std::shared_ptr<HouseAd> ad; // kept alive while on screen
        AdPanel panel;
        double endsAt = 0;
    };
    std::optional<Showing> showing;

    explicit Core(Settings s) : settings(s), random(s.seed ^ 0x5eedad5ULL) {
        failRate = std::clamp(s.failRate, 0.0, 1.0);
        worker = std::thread([this] { Run(); });
    }

    // Main thread only (every public call of the network and its ads comes from there):
    // queues `job` for the next Advance, after everything queued before it. Time that
    // passed while the network had nothing to do is handed over first, so the job sees the
    // clock of the frame it was asked in.
    void Post(std::function<void()> job) {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopping) return;
        HandOverIdle();
        QueueKeptTicks();
        jobs.push_back(std::move(job));
    }

    // Main thread: the frame's time. The network's thread is woken, and waited for, only
    // when something falls due: queued jobs, a timer reached, or the panel's countdown
    // moving on. An idle network just gathers the time until its next job.
    void Advance(double step) {
        std::unique_lock<std::mutex> lock(mutex);
        idle += step;
        if (stopping || (jobs.empty() && busy.load() == 0)) return;
        HandOverIdle();
        if (jobs.empty() && !SomethingFallsDue()) return;
        QueueKeptTicks();
        ++wakes;
        running = true;
        wake.notify_one();
        caughtUp.wait(lock, [&] { return stopping || !running; });
    }

    // Under `mutex`, main thread: the time gathered becomes one tick.
    void HandOverIdle() {
        if (idle <= 0) return;
        keptTicks.push_back(idle);
        idle = 0;
    }

    void QueueKeptTicks() {
        for (const double step : keptTicks) jobs.push_back([this, step] { Tick(step); });
        keptTicks.clear();
    }

    // Under `mutex`, main thread: whether running the kept ticks would fire a timer or
    // change the panel, worked out with the very sums the ticks will make.
    bool SomethingFallsDue() const {
        double at = due.now;
        for (const double step : keptTicks) at += step;
        if (at >= due.nextTimer) return true;
        if (!due.panel) return false;
        if (at >= due.panelEndsAt) return true;
        AdPanel later = *due.panel;
        later.remaining = float(due.panelEndsAt - at);
        return later.SecondsLeft() != due.panel->SecondsLeft();
    }

    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
            wake.notify_one();
            caughtUp.notify_all();
        }
        if (worker.joinable()) worker.join();
        // Timers and jobs may hold ads, which hold this core: let go of them.
        jobs.clear();
        keptTicks.clear();
        timers.clear();
        showing.reset();
    }

    void Run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || running; });
            if (stopping) return;
            while (!jobs.empty() && !stopping) {
                std::function<void()> job = std::move(jobs.front());
                jobs.pop_front();
                lock.unlock();
                job();
                lock.lock();
            }
            busy = int(timers.size()) + (showing ? 1 : 0);
            due.now = now;
            due.nextTimer = std::numeric_limits<double>::infinity();
            for (const Timer& timer : timers) due.nextTimer = std::min(due.nextTimer, timer.at);
            due.panel.reset();
            if (showing) {
                due.panel = showing->panel;
                due.panelEndsAt = showing->endsAt;
            }
            running = false;
            caughtUp.notify_all();
        }
    }

    void After(double seconds, std::function<void()> fire) {
        timers.push_back({now + std::max(0.0, seconds), nextTimer++, std::move(fire)});
    }

    void Tick(double seconds) {
        now += seconds;
        for (;;) {
            auto due = timers.end();
            for (auto it = timers.begin(); it != timers.end(); ++it)
                if (it->at <= now && (due == timers.end() || std::tie(it->at, it->order) < std::tie(due->at, due->order)))
                    due = it;
            if (due == timers.end()) break;
            std::function<void()> fire = std::move(due->fire);
            timers.erase(due);
            fire();
        }
        CountDown();
    }

    // Panel bookkeeping, on the network's thread.
    void PublishPanel(bool opened) {
        std::optional<AdPanel> copy;
        if (showing) copy = showing->panel;
        {
            std::lock_guard<std::mutex> lock(panelMutex);
            panel = copy;
        }
        std::weak_ptr<Core> weak = weak_from_this();
        AdEventQueue::Shared().Post([weak, copy, opened] {
            std::shared_ptr<Core> core = weak.lock();
            AdPresenter* p = core ? core->presenter.load() : nullptr;
            if (!p) return;
            if (!copy) p->HidePanel();
            else if (opened) p->ShowPanel(*copy);
            else p->UpdatePanel(*copy);
        });
    }

    void CountDown();
    void Open(const std::shared_ptr<HouseAd>& ad, AdPanel::Kind kind);
    void CloseShowing(bool early);
};

namespace house {

enum class LoadState { Idle, Loading, Loaded, Failed, Used };

// The parts both kinds of house ad share; the public events come from the ad's kind.
class HouseAd {
public:
    virtual ~HouseAd() = default;
    std::atomic<LoadState> state{LoadState::Idle};
    std::atomic<std::uint64_t> loadNumber{0};
    virtual void Loaded() = 0;
    virtual void FailedToLoad(std::string message) = 0;
    virtual void Opening() = 0;
    virtual void FailedToShow(std::string message) = 0;
    virtual void Finished(bool early) = 0; // reward (rewarded, not early) then closed
    virtual bool Destroyed() const = 0;
};

template <class Base>
class HouseAdOf : public Base, public HouseAd {
public:
    HouseAdOf(std::shared_ptr<HouseAdNetwork::Core> core, const std::string& unitId)
        : Base(unitId), _core(std::move(core)) {}

    std::shared_ptr<HouseAdOf> Self() { return std::static_pointer_cast<HouseAdOf>(this->shared_from_this()); }

    void LoadAd(const AdRequest&) override {
        if (this->IsDestroyed()) return;
        const std::uint64_t number = ++loadNumber;
        state = LoadState::Loading;
        // Like a mobile network, the house network holds on to an ad while it loads: an ad
        // the game has dropped still reports how its load went.
        std::shared_ptr<HouseAdOf> self = Self();
        HouseAdNetwork::Core* core = _core.get();
        _core->Post([core, self, number] {
            const auto& s = core->settings;
            const double delay = core->random.Range(s.minLoadSeconds, std::max(s.minLoadSeconds, s.maxLoadSeconds));
            const double rate = core->failRate.load();
            const bool fail = rate >= 1 || (rate > 0 && double(core->random.Value()) < rate);
            core->After(delay, [ad = self, number, fail] {
                if (ad->loadNumber != number || ad->Destroyed()) return;
                if (fail) {
                    ad->state = LoadState::Failed;
                    ad->FailedToLoad("House ads: no ad to fill this request");
                } else {
                    ad->state = LoadState::Loaded;
                    ad->Loaded();
                }
            });
        });
    }

    bool IsLoaded() const override { return !this->IsDestroyed() && state == LoadState::Loaded; }

    void Show() override {
        if (this->IsDestroyed()) return;
        LoadState expected = LoadState::Loaded;
        const bool ready = state.compare_exchange_strong(expected, LoadState::Used);
        std::shared_ptr<HouseAdOf> self = Self();
        HouseAdNetwork::Core* core = _core.get();
        _core->Post([core, self, ready] {
            if (!ready) self->FailedToShow("House ads: the ad is not loaded");
            else if (core->showing) self->FailedToShow("House ads: another ad is on screen");
            else core->Open(self, Kind());
        });
    }

    bool Destroyed() const override { return this->IsDestroyed(); }

protected:
    void OnDestroy() override {
        HouseAdNetwork::Core* core = _core.get();
        HouseAd* me = this;
        _core->Post([core, me] {
            if (core->showing && core->showing->ad.get() == me) {
                core->showing.reset();
                core->PublishPanel(false);
            }
        });
    }

    static AdPanel::Kind Kind() {
        return std::is_base_of_v<RewardedAd, Base> ? AdPanel::Kind::Rewarded : AdPanel::Kind::Interstitial;
    }

    std::shared_ptr<HouseAdNetwork::Core> _core;
};

class HouseRewardedAd final : public HouseAdOf<RewardedAd> {
public:
    using HouseAdOf::HouseAdOf;
    void Loaded() override { RaiseLoaded(); }
    void FailedToLoad(std::string message) override { RaiseFailedToLoad(std::move(message)); }
    void Opening() override { RaiseOpening(); }
    void FailedToShow(std::string message) override { RaiseFailedToShow(std::move(message)); }
    void Finished(bool early) override {
        if (!early) RaiseUserEarnedReward({1.0, "reward"});
        RaiseClosed();
    }
};

class HouseInterstitialAd final : public HouseAdOf<InterstitialAd> {
public:
    using HouseAdOf::HouseAdOf;
    void Loaded() override { RaiseLoaded(); }
    void FailedToLoad(std::string message) override { RaiseFailedToLoad(std::move(message)); }
    void Opening() override { RaiseOpening(); }
    // An interstitial has no failed-to-show event: a refused show is silent.
    void FailedToShow(std::string) override {}
    void Finished(bool) override { RaiseClosed(); }
};

} // namespace house

using house::HouseInterstitialAd;
using house::HouseRewardedAd;

void HouseAdNetwork::Core::Open(const std::shared_ptr<HouseAd>& ad, AdPanel::Kind kind) {
    Showing s;
    s.ad = ad;
    s.panel.kind = kind;
    s.panel.unitId = dynamic_cast<AdObject&>(*ad).AdUnitId();
    s.panel.length = kind == AdPanel::Kind::Rewarded ? settings.rewardedSeconds : settings.interstitialSeconds;
    s.panel.remaining = s.panel.length;
    s.endsAt = now + s.panel.length;
    showing = s;
    ad->Opening();
    PublishPanel(true);
}

void HouseAdNetwork::Core::CloseShowing(bool early) {
    if (!showing) return;
    std::shared_ptr<HouseAd> ad = std::move(showing->ad);
    showing.reset();
    PublishPanel(false);
    if (ad && !ad->Destroyed()) ad->Finished(early);
}

void HouseAdNetwork::Core::CountDown() {
    if (!showing) return;
    if (now >= showing->endsAt) {
        CloseShowing(false);
        return;
    }
    const int before = showing->panel.SecondsLeft();
    showing->panel.remaining = float(showing->endsAt - now);
    if (showing->panel.SecondsLeft() != before) PublishPanel(false);
}

HouseAdNetwork::HouseAdNetwork() : HouseAdNetwork(Settings{}) {}

HouseAdNetwork::HouseAdNetwork(Settings settings) : _core(std::make_shared<Core>(settings)) {}

HouseAdNetwork::~HouseAdNetwork() { _core->Stop(); }

void HouseAdNetwork::SetFailRate(double rate) { _core->failRate = std::clamp(rate, 0.0, 1.0); }

void HouseAdNetwork::SetPresenter(AdPresenter* presenter) { _core->presenter = presenter; }

void HouseAdNetwork::SetRequestConfiguration(const RequestConfiguration&) {
    // House ads serve no third party: there is nothing to tell about test devices.
}

void HouseAdNetwork::Initialize(std::function<void()> onComplete) {
    _core->Post([done = std::move(onComplete)] {
        if (done) AdEventQueue::Shared().Post(done);
    });
}

std::shared_ptr<RewardedAd> HouseAdNetwork::CreateRewardedAd(const std::string& adUnitId) {
    return std::make_shared<HouseRewardedAd>(_core, adUnitId);
}

std::shared_ptr<InterstitialAd> HouseAdNetwork::CreateInterstitialAd(const std::string& adUnitId) {
    return std::make_shared<HouseInterstitialAd>(_core, adUnitId);
}

void HouseAdNetwork::Advance(float seconds) { _core->Advance(std::max(0.0f, seconds)); }

std::uint64_t HouseAdNetwork::Wakes() const {
    std::lock_guard<std::mutex> lock(_core->mutex);
    return _core->wakes;
}

std::optional<AdPanel> HouseAdNetwork::ShownPanel() const {
    std::lock_guard<std::mutex> lock(_core->panelMutex);
    return _core->panel;
}

bool HouseAdNetwork::CloseEarly() {
    if (!ShownPanel()) return false;
    Core* core = _core.get();
    _core->Post([core] { core->CloseShowing(true); });
    return true;
}

} // namespace engine
