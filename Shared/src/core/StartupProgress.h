#pragma once
// How start-up work reports progress to the splash window, without knowing any
// window: logic (the guide pool, for one) reports through a callback of this type.
#include <cstdint>
#include <functional>
#include <string>

// Reports the total and done units of a longer job to the splash bar.
using TProgressPoll = std::function<void(void* context, int32_t& total, int32_t& done)>;
// Text, percentage, whether the splash closes, and an optional poll with its context.
using TStartupProgressCallback =
    std::function<void(const std::string& text, int32_t percent, bool close, TProgressPoll poll, void* context)>;
