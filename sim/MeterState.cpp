#include "MeterState.h"

namespace tavrin::sim {

MeterState FactoryState()
{
    MeterState state;
    state.wavelengthCal.fill(1.0f);
    // Range r multiplies by ten per step; the ten stages of a range trim it by 1 % each.
    float decade = 1.0f;
    for (auto& range : state.hardwareGain) {
        for (std::size_t stage = 0; stage < range.size(); ++stage) {
            range[stage] = decade * (1.0f + 0.01f * static_cast<float>(stage));
        }
        decade *= 10.0f;
    }
    state.defaults = state.settings;
    return state;
}

}  // namespace tavrin::sim
