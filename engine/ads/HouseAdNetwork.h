#pragma once
// The desktop's ad network: our own house ads, served by a thread of the network's own.
//
// - A load takes a random delay (minLoadSeconds..maxLoadSeconds) and fails with the
//   probability failRate (0..1); either way the ad raises loaded or failed to load.
// - A shown ad opens a full-screen panel with a countdown and a close button: a rewarded
//   ad raises opening, and after rewardedSeconds the reward and then closed; an
//   interstitial raises opening and, after interstitialSeconds, closed. The close button
//   (CloseEarly) closes either on the next frame, a rewarded ad without its reward. One panel at a
//   time: showing a second ad while one is open fails to show. A shown ad is used up.
// - Time is the world's unscaled clock, handed over by the AdSystem each frame (Advance),
//   so ads run on while the game is paused and a headless run never waits on the wall
//   clock.
// - The network's thread runs in lockstep with the frames: what the game asks between two
//   frames waits for the next Advance, which hands it to the thread with the frame's time
//   and waits until the thread is done. So the same frames give the same loads, panels and
//   events in the same frames, however the machine schedules the threads. A frame in which
//   nothing falls due (no request, no load finishing, no second of the countdown passing)
//   costs nothing: the thread is not woken for it.
// - Its calls, and those of its ads, are made on the main thread; only its events come
//   from its own thread.
// - The presenter, when one is set, is told on the main thread when the panel opens, when
//   its countdown moves on a whole second, and when it closes. Without one (headless) the
//   panel still counts down.
#include <cstdint>
#include <memory>

#include "engine/ads/AdNetwork.h"

namespace engine {

class HouseAdNetwork final : public AdNetwork {
public:
    struct Settings {
        double failRate = 0;
        std::uint64_t seed = 0;
        float minLoadSeconds = 0.5f;
        float maxLoadSeconds = 1.5f;
        float rewardedSeconds = 5.0f;
        float interstitialSeconds = 3.0f;
    };

    HouseAdNetwork();
    explicit HouseAdNetwork(Settings settings);
    ~HouseAdNetwork() override; // stops the network's thread; its ads go quiet
    HouseAdNetwork(const HouseAdNetwork&) = delete;
    HouseAdNetwork& operator=(const HouseAdNetwork&) = delete;

    // Out-of-range rates are clamped to 0..1.
    void SetFailRate(double rate);
    void SetPresenter(AdPresenter* presenter); // not owned; nullptr for none

    void SetRequestConfiguration(const RequestConfiguration& configuration) override;
    void Initialize(std::function<void()> onComplete) override;
    std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;
    std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) override;
    void Advance(float seconds) override;
    std::optional<AdPanel> ShownPanel() const override;
    // How many times a frame has woken the network's thread so far.
    std::uint64_t Wakes() const;
    bool CloseEarly() override;

    struct Core;

private:
    std::shared_ptr<Core> _core;
};

} // namespace engine
