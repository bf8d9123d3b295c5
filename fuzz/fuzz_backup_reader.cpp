// A backup file: read in one pass record by record, or refused with ChatBackupError, never more.
#include "ai_chat/logic/chat_backup.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    try {
        const ChatBackupData read = ChatBackup::decode(fuzzBytes(data, size));
        // What was read writes back into a backup that reads the same.
        const ChatBackupData again = ChatBackup::decode(ChatBackup::encode(read));
        FUZZ_CHECK(again.sessions == read.sessions && again.messages == read.messages);
    } catch (const ChatBackupError &) {
    }
    return 0;
}
