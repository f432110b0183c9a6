// The verifier process's loop: replays in, results out, one at a time.
#pragma once

// Reads jobs from in, each a length and a replay of at most kMaxVerifyBytes, plays each with
// VerifyReplay and writes its result's message to out. 0 when in ends between jobs; 1 when in
// ends inside a job, a job is too long, or out cannot be written.
int RunVerifyWorker(int in, int out);
