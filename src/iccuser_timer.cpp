// The frame timer over the BIOS tick counter.
#include "iccuser.h"
#include "platform/bios.h"

// Ticks since the timer started; a count below the start means midnight has passed.
static long elapsed_ticks(const FrameTimer* timer) {
    const long now = bios_ticks();
    return now >= timer->start ? now - timer->start : now - timer->start + TICKS_PER_DAY;
}

void frame_timer_start(FrameTimer* timer, int seconds) {
    timer->armed = true;
    timer->start = bios_ticks();
    timer->limit = seconds * TICKS_PER_SECOND_LIMIT;
}

bool frame_timer_running(const FrameTimer* timer) {
    return frame_timer_remaining(timer) > 0;
}

long frame_timer_remaining(const FrameTimer* timer) {
    if (!timer->armed) return 0;
    const long left = timer->limit - elapsed_ticks(timer);
    return left > 0 ? left : 0;
}

void frame_timer_stop(FrameTimer* timer) {
    timer->armed = false;
}
