// The frame timer over the BIOS tick counter.
#include "iccuser.h"
#include "port.h"

void frame_timer_start(FrameTimer* timer, int seconds) {
    timer->armed = true;
    timer->start = port_ticks();
    timer->limit = seconds * FRAME_TICKS_PER_SECOND;
}

bool frame_timer_running(const FrameTimer* timer) {
    return frame_timer_remaining(timer) > 0;
}

long frame_timer_remaining(const FrameTimer* timer) {
    if (!timer->armed) return 0;
    // ticks_since counts across midnight.
    const long left = timer->limit - ticks_since(timer->start);
    return left > 0 ? left : 0;
}

void frame_timer_stop(FrameTimer* timer) {
    timer->armed = false;
}
