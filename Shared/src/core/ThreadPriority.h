#pragma once
// Background workers (downloads, the guide pool) run at the lowest priority the
// system grants an unprivileged thread, so that the user-interface thread and
// other programs go first while a day's files are fetched and decoded.

// Lowers the calling thread only (not the process). False when the system
// refused; the thread then keeps running at its old priority.
bool LowerCurrentThreadPriority();
