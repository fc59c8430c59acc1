#pragma once
// Tells a key frame from any other by the access unit's own NAL units, for
// sources that deliver Annex B access units without a trustworthy frame type
// (the decoder resumes after a dropped frame only at a key frame).
// A pure function; any thread.

// FRAME_TYPE_KEY when the Annex B access unit holds an H.264 IDR slice (NAL
// type 5) or an H.265 IRAP picture (NAL types 16 to 23); FRAME_TYPE_OTHER
// otherwise, also for an unknown codecFmt or an empty unit. The first slice
// decides: parameter sets and SEI before it are passed over, nothing after it
// is read.
int FrameTypeOfAccessUnit(const unsigned char* data, int size, int codecFmt);
