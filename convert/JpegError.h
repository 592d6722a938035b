// The encoder's error: libjpeg stopped with a message code ("JPEG ｴﾗｰ #%d").
#pragma once

#include "convert/ConvertMessages.h"
#include "platform/Exceptions.h"

class EJPEG : public Exception {
public:
    explicit EJPEG(int messageCode) : Exception(WithCode(kMessageJpegError, messageCode)), code_(messageCode) {}

    // The library's own message number, as the message shows it.
    int code() const { return code_; }

private:
    int code_;
};
