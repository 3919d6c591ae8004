// SPDX-License-Identifier: Zlib
#include "platform/SleepInhibitor.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace qel {

namespace {

constexpr std::uint64_t CallTimeoutMicroseconds = 3'000'000;

struct BusUnref {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};

std::string ErrorText(const sd_bus_error& error, int code) {
    if (error.message != nullptr) return error.message;
    return std::strerror(code < 0 ? -code : code);
}

}  // namespace

SleepInhibitor::~SleepInhibitor() { Release(); }

bool SleepInhibitor::Acquire(const std::string& who, const std::string& why) {
    Release();
    sd_bus* rawBus = nullptr;
    int code = sd_bus_open_system(&rawBus);
    std::unique_ptr<sd_bus, BusUnref> bus(rawBus);
    if (code < 0) {
        failure_ = std::string("no system bus: ") + std::strerror(-code);
        return false;
    }
    // A bus that does not answer must not hold up the game's start for long.
    sd_bus_set_method_call_timeout(bus.get(), CallTimeoutMicroseconds);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* rawReply = nullptr;
    code = sd_bus_call_method(bus.get(), "org.freedesktop.login1", "/org/freedesktop/login1",
                              "org.freedesktop.login1.Manager", "Inhibit", &error, &rawReply, "ssss", "sleep",
                              who.c_str(), why.c_str(), "block");
    std::unique_ptr<sd_bus_message, MessageUnref> reply(rawReply);
    if (code < 0) {
        failure_ = "logind refused: " + ErrorText(error, code);
        sd_bus_error_free(&error);
        return false;
    }
    int fd = -1;
    code = sd_bus_message_read(reply.get(), "h", &fd);
    // The reply owns its descriptor: the lock lives on in a copy of it, which
    // programs started from the game do not inherit.
    if (code >= 0) fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (fd_ < 0) {
        failure_ = "logind's answer holds no lock";
        return false;
    }
    failure_.clear();
    return true;
}

void SleepInhibitor::Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace qel
