// Moves the next block of source data to where it is analysed.
#pragma once

class IStreamPump {
public:
    virtual ~IStreamPump() = default;
    // Non-zero while the pump works; 0 when it cannot deliver.
    virtual int Pump() = 0;
};
