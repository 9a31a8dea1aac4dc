#pragma once
// The platform update run once a frame by the frame loop and on every pass of every
// blocking wait (file and archive reads, loading, disc errors, movies): it keeps the
// synchronous tasks running, the disc-drive check among them, then polls the reset
// and power buttons, so that both act during play and in every wait. Main thread.

void UpdateVESK();
