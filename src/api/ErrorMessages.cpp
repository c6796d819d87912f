#include "api/ErrorMessages.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/Errors.h"
#include "rtav/rtav.h"

namespace {

struct ErrorMessage {
    uint32_t code;
    const char* text;
};

constexpr uint32_t U(int code) { return static_cast<uint32_t>(code); }

constexpr std::array kMessages = {
    ErrorMessage{0, "success"},
    ErrorMessage{Win32Error::FileNotFound, "the file does not exist"},
    ErrorMessage{Win32Error::PathNotFound, "a folder of the path does not exist"},
    ErrorMessage{Win32Error::TooManyOpenFiles, "too many open files"},
    ErrorMessage{Win32Error::AccessDenied, "access denied"},
    ErrorMessage{Win32Error::InvalidHandle, "the handle is not valid"},
    ErrorMessage{Win32Error::NotEnoughMemory, "not enough memory"},
    ErrorMessage{Win32Error::InvalidData, "the management information is not valid DVD-VR data"},
    ErrorMessage{Win32Error::WriteProtect, "the medium is write-protected"},
    ErrorMessage{Win32Error::GenFailure, "a device or system call failed"},
    ErrorMessage{Win32Error::SharingViolation, "the file is in use"},
    ErrorMessage{Win32Error::InvalidParameter, "an argument is not valid, or a number names nothing"},
    ErrorMessage{Win32Error::DiskFull, "the disk is full"},
    ErrorMessage{Win32Error::InsufficientBuffer, "a buffer is too small for the whole text"},
    ErrorMessage{Win32Error::CallNotImplemented, "this function is not available"},
    ErrorMessage{Win32Error::ModNotFound, "a component library could not be loaded"},
    ErrorMessage{Win32Error::ProcNotFound, "a component library lacks a function"},
    ErrorMessage{Win32Error::DirNotEmpty, "the folder is not empty"},
    ErrorMessage{Win32Error::AlreadyExists, "the file already exists"},
    ErrorMessage{Win32Error::FilenameExcedRange, "the file name is too long"},
    ErrorMessage{Win32Error::IoDevice, "an input/output error occurred"},
    ErrorMessage{U(RTAV_E_TABLE_FULL), "a management-information table is full"},
    ErrorMessage{U(RTAV_E_PROGRAM_PROTECTED), "the program is protected"},
    ErrorMessage{U(RTAV_E_VOB_IN_USE), "a play list still plays this VOB"},
    ErrorMessage{U(RTAV_E_RECORDING_MISMATCH),
                 "VR_MOVIE.VRO does not match the management information (shorter than it describes, longer than "
                 "a backup read in place of VR_MANGR.IFO describes, or without both); nothing was written"},
    ErrorMessage{U(RTAV_E_RECORDING_LOCKED),
                 "another program is writing or editing the recording, or changed it after it was opened; "
                 "try again when it has finished"},
    ErrorMessage{U(RTAV_E_LINK_REFUSED),
                 "the recording's folder or one of its files is a symbolic link, which is never written through"},
    ErrorMessage{U(RTAV_E_TEXT_UNREPRESENTABLE),
                 "a text cannot be stored whole in the recording's character set (a character it lacks, over 64 "
                 "bytes there, or a second text outside Shift-JIS); shorten or change the text"},
    ErrorMessage{U(RTAV_E_INCOMPLETE_EDIT),
                 "an interrupted edit of the recording is not complete; opening the recording again completes it"},
    ErrorMessage{U(RTAV_E_REPAIR_NOT_NEEDED),
                 "VR_MANGR.IFO or VR_MANGR.BUP still reads, and a repair would replace it with less; nothing was "
                 "written: open the recording as it is, or force the repair"},
    ErrorMessage{U(RTAV_E_NOTHING_RECOVERED),
                 "VR_MOVIE.VRO does not start with a VOB that can be read back; nothing was written"},
    ErrorMessage{U(RTAV_E_DAMAGED_TABLE),
                 "the management information was read without a damaged table (play lists, texts or "
                 "manufacturers' records), which a change would lose; nothing was changed: restore the management "
                 "files from a copy"},
    ErrorMessage{U(RTAV_E_TOTAL_BIT_RATE),
                 "the source's video and audio bit rates together exceed what the movie file's 10.08 Mbit/s of "
                 "packs carry with their headers; lower the video's or the audio's rate"},
    ErrorMessage{U(RTAV_E_TIME_OUTSIDE_CELL),
                 "a time lies outside its cell (at or past its end, or an end not behind its start); nothing was "
                 "changed: give a time within the cell"},
    ErrorMessage{U(RTAV_E_MUX_FAILED), "multiplexing failed"},
    ErrorMessage{U(RTAV_E_BAD_SOURCE), "the source kind is unknown, or an entry point lies outside its VOB"},
    ErrorMessage{U(RTAV_E_NO_DESTINATION), "the destination is not an existing folder"},
    ErrorMessage{U(RTAV_E_ABORTED), "the write was aborted"},
    ErrorMessage{U(RTAV_E_INPUT_FAILED), "a source stopped delivering data"},
    ErrorMessage{U(RTAV_E_SOURCE_UNREADABLE), "the source is not an MPEG stream that a recording takes, or lacks its video or audio"},
    ErrorMessage{U(RTAV_E_SOURCE_DAMAGED),
                 "the source's video is damaged: a picture is larger than its decoder buffer allows (data "
                 "without a picture's end, such as zeros or junk appended); nothing was recorded"},
    ErrorMessage{U(RTAV_E_MUX_RUNAWAY),
                 "the multiplexer wrote far more than the source can fill and was stopped (a fault of the "
                 "multiplexer on this source: please report it with the source); nothing was recorded"},
    ErrorMessage{U(RTAV_E_DISCONTINUITY),
                 "the source's audio time stamps jump where its video's go on; nothing was written: remultiplex "
                 "the source (for example with ffmpeg -c copy) so that both streams keep one time line"},
    ErrorMessage{U(RTAV_E_VIDEO_FORMAT), "the video is neither MPEG-1 nor MPEG-2"},
    ErrorMessage{U(RTAV_E_VIDEO_FRAME_RATE), "the video frame rate is neither 29.97 nor 25 Hz"},
    ErrorMessage{U(RTAV_E_VIDEO_BIT_RATE), "the video bit rate is too high"},
    ErrorMessage{U(RTAV_E_VIDEO_SIZE), "the video picture size is not allowed"},
    ErrorMessage{U(RTAV_E_VIDEO_ASPECT), "the video aspect ratio is neither 4:3 nor 16:9"},
    ErrorMessage{U(RTAV_E_VIDEO_CODING), "the MPEG-2 profile or level is not allowed"},
    ErrorMessage{U(RTAV_E_AUDIO_MPEG_VERSION), "the MPEG audio version is not allowed"},
    ErrorMessage{U(RTAV_E_AUDIO_LAYER), "the MPEG audio is not Layer II"},
    ErrorMessage{U(RTAV_E_AUDIO_SAMPLING_RATE), "the audio sampling frequency is not 48 kHz"},
    ErrorMessage{U(RTAV_E_AUDIO_BIT_RATE), "the audio bit rate is not allowed"},
    ErrorMessage{U(RTAV_E_AUDIO_QUANTIZATION), "the LPCM audio is not 16 bits per sample"},
    ErrorMessage{U(RTAV_E_AUDIO_EMPHASIS), "the MPEG audio uses emphasis"},
    ErrorMessage{U(RTAV_E_AUDIO_EXTENSION), "the MPEG audio has a multichannel extension"},
    ErrorMessage{U(RTAV_E_AUDIO_FREE_FORMAT), "the MPEG audio is in free format"},
    ErrorMessage{U(RTAV_E_AUDIO_CODING), "the audio is neither MPEG audio, AC-3 nor LPCM"},
};

}  // namespace

const char* FindErrorMessage(uint32_t code)
{
    for (const ErrorMessage& m : kMessages)
        if (m.code == code)
            return m.text;
    return nullptr;
}

std::string ErrorText(uint32_t code)
{
    if (const char* known = FindErrorMessage(code))
        return known;
    char generic[48];
    std::snprintf(generic, sizeof generic, "error 0x%08X", static_cast<unsigned>(code));
    return generic;
}

int CopyOutText(std::string_view text, char* buffer, size_t size) noexcept
{
    if (buffer && size > 0) {
        const size_t n = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<int>(text.size());
}

extern "C" RTAV_API int RTAV_CALL RtavGetErrorMessage(int code, char* buffer, size_t size)
{
    try {
        return CopyOutText(ErrorText(static_cast<uint32_t>(code)), buffer, size);
    } catch (...) {
        return CopyOutText(FindErrorMessage(Win32Error::NotEnoughMemory), buffer, size);
    }
}
