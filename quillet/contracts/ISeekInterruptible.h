#pragma once
// A device adapter whose seek (its playback restarted over the network) can
// be cut short offers this beside IAdapter (its slot table stays as it is);
// the control finds it with dynamic_cast.
//
// Threads: the control's thread calls InterruptSeek when it ends a run whose
// seek may be running, or queued, on the run's worker. It returns promptly:
// the run ends, the seek gives up its wait for the recorder and returns -1,
// and every later device call of the run gives up at once.
class ISeekInterruptible {
public:
    virtual void InterruptSeek() = 0;

protected:
    ~ISeekInterruptible() {}
};
