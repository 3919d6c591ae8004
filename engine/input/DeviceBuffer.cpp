// SPDX-License-Identifier: Zlib
#include "input/DeviceBufferInternal.h"

#include "input/DirectInput.h"

// Without a running input system no device is made, and every later call answers kNotInitialized
// or does nothing.
DeviceBuffer::DeviceBuffer(qel::InputDeviceKind kind) {
    if (DirectInput::Ready()) device = std::make_unique<qel::InputDevice>(kind);
}

DeviceBuffer::Outcome DeviceBuffer::Read(std::uint32_t& count, std::int32_t& result) {
    count = 0;
    if (!device) {
        result = kNotInitialized;
        return Outcome::Released;
    }
    // The read is handed the buffer's full capacity in count together with records.
    count = qel::kInputBufferRecords;
    result = device->Read(records, count);
    if (result == qel::kInputNotAcquired) return Outcome::Released;
    if (result == qel::kInputLost) return Outcome::Lost;
    // On any result other than success or overflow the frame reports zero events, even if records
    // were touched.
    if (result != qel::kInputOk && result != qel::kInputBufferOverflow) count = 0;
    return Outcome::Events;
}

// No device gives kNotInitialized.
std::int32_t DeviceBuffer::Acquire() { return device ? device->Acquire() : kNotInitialized; }

void DeviceBuffer::Unacquire() {
    if (device) device->Unacquire();
}
