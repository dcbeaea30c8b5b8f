// The page actions of the file plugin.
#include <span>
#include <unicode/utf8.h>

#include "Plugins/brisel-plugin-file/BRSFile.h"
#include "Plugins/brisel-plugin-file/BRSLocalFilesystem.h"
#include "platform/core/AppContainer.h"
#include "platform/core/Base64.h"
#include "platform/core/Bundle.h"
#include "platform/core/FileManager.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "shell/BRSCommandDelegate.h"
#include "shell/BRSInvokedUrlCommand.h"

using platform::Bytes;
using platform::FileManager;
using platform::Json;

namespace {

// U8_NEXT advances i past one code point and sets c negative on an ill-formed sequence, so the
// scan stops at the first bad byte. An empty buffer counts as valid.
bool isValidUtf8(std::span<const std::uint8_t> bytes) {
    const auto length = static_cast<std::int64_t>(bytes.size());
    std::int64_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(bytes.data(), i, length, c);
        if (c < 0) return false;
    }
    return true;
}

// Each byte as the character of the same value (U+0000 to U+00FF), written as UTF-8.
std::string binaryString(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 4);
    // Bytes below 0x80 stay single bytes. Higher bytes become two: 0xE9 gives 0xC0|0x03 = 0xC3 and
    // 0x80|0x29 = 0xA9, the UTF-8 form of U+00E9. The reserve assumes about a quarter of the bytes
    // are high.
    for (const std::uint8_t byte : bytes) {
        if (byte < 0x80) {
            text += static_cast<char>(byte);
        } else {
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

// A native path: text without NUL, which would cut it short.
bool isPathText(const Json& value) {
    // Only text is accepted, and text containing a NUL is refused because the native call would
    // see a shorter path.
    return value.is_string() && value.get_ref<const std::string&>().find('\0') == std::string::npos;
}

// The absolute text of a folder's file URL, with "/" at the end when the folder exists.
std::string folderUrlText(const std::string& path) {
    return BRSLocalFilesystem::fileUrlOfItem(path).absoluteString();
}

// Background work never throws out of its task: a failure that raised (no memory for a large
// answer, say) is answered as a failed read.
template <typename Work>
void guarded(const BRSFileSystem::ResultCallback& callback, Work work) {
    // Only std::exception is caught. The page is then told not found, whatever the real failure
    // was.
    try {
        work();
    } catch (const std::exception&) {
        callback(BRSFileSystem::ioError(BRSFileErrorNotFound));
    }
}

}  // namespace

const BRSPlugin::ActionTable& BRSFile::actionTable() const {
    // Built once. Each key is the action name the page sends, bound to the member that handles it.
    static const ActionTable table{
        action("requestFileSystem", &BRSFile::requestFileSystem),
        action("requestAllFileSystems", &BRSFile::requestAllFileSystems),
        action("requestAllPaths", &BRSFile::requestAllPaths),
        action("resolveLocalFileSystemURI", &BRSFile::resolveLocalFileSystemURI),
        action("getDirectory", &BRSFile::getDirectory),
        action("getFile", &BRSFile::getFile),
        action("getParent", &BRSFile::getParent),
        action("setMetadata", &BRSFile::setMetadata),
        action("remove", &BRSFile::remove),
        action("removeRecursively", &BRSFile::removeRecursively),
        action("copyTo", &BRSFile::copyTo),
        action("moveTo", &BRSFile::moveTo),
        action("getFileMetadata", &BRSFile::getFileMetadata),
        action("readEntries", &BRSFile::readEntries),
        action("testFileExists", &BRSFile::testFileExists),
        action("testDirectoryExists", &BRSFile::testDirectoryExists),
        action("getFreeDiskSpace", &BRSFile::getFreeDiskSpace),
        action("_getLocalFilesystemPath", &BRSFile::_getLocalFilesystemPath),
        action("readAsText", &BRSFile::readAsText),
        action("readAsDataURL", &BRSFile::readAsDataURL),
        action("readAsArrayBuffer", &BRSFile::readAsArrayBuffer),
        action("readAsBinaryString", &BRSFile::readAsBinaryString),
        action("truncate", &BRSFile::truncate),
        action("write", &BRSFile::write),
    };
    return table;
}

void BRSFile::send(const BRSPluginResult::Ptr& result, const BRSInvokedUrlCommand& command) const {
    // Without a command delegate, the answer is dropped and the page never hears back.
    if (auto delegate = commandDelegate()) delegate->sendPluginResult(*result, command.callbackId());
}

BRSFileSystem::ResultCallback BRSFile::answerLater(const BRSInvokedUrlCommand& command) {
    // Only the callback id is captured, not the command, so the callback can outlive the command.
    // A null result or a missing plugin or delegate sends nothing.
    return [weakSelf = weakAs<BRSFile>(), callbackId = command.callbackId()](BRSPluginResult::Ptr result) {
        auto self = weakSelf.lock();
        auto delegate = self ? self->commandDelegate() : nullptr;
        if (delegate && result) delegate->sendPluginResult(*result, callbackId);
    };
}

template <typename Operation>
void BRSFile::withFileSystem(const BRSInvokedUrlCommand& command, Operation operation) {
    // Argument 0 is always the URL. When no file system holds it, the page is told not found and
    // the operation never runs.
    const auto url = fileSystemURLforArg(command.argumentAtIndex(0));
    const auto fileSystem = filesystemForURL(url);
    if (!fileSystem) return send(BRSFileSystem::ioError(BRSFileErrorNotFound), command);
    operation(*fileSystem, url);
}

// --- file systems and folders

void BRSFile::requestFileSystem(const BRSInvokedUrlCommand& command) {
    const std::int32_t type = command.int32ArgumentAtIndex(0);
    const std::int64_t size = command.int64ArgumentAtIndex(1);
    const auto all = fileSystems();
    // The type is a position in the registration order, so "temporary" is normally 0. Out-of-range
    // types are answered with error, not ioError.
    if (type < 0 || static_cast<std::size_t>(type) >= all->size()) {
        platform::log("No filesystem of type requested");
        return send(BRSFileSystem::error(BRSFileErrorNotFound), command);
    }
    const auto free = checkFreeDiskSpace(rootDocsPath_);
    // The requested size is compared with the free space of the documents volume. When the free
    // space is unknown, the check is skipped.
    if (free && static_cast<std::uint64_t>(size) > *free)
        return send(BRSFileSystem::ioError(BRSFileErrorQuotaExceeded), command);
    const auto& fileSystem = (*all)[static_cast<std::size_t>(type)];
    send(BRSPluginResult::resultWithStatusMessageAsDictionary(
             BRSCommandStatusOK, {{"name", fileSystem->name()}, {"root", fileSystem->makeEntryForPath("/", true)}}),
         command);
}

void BRSFile::requestAllFileSystems(const BRSInvokedUrlCommand& command) {
    Json roots = Json::array();
    // Roots are listed in registration order, so each root's index matches its type number in
    // requestFileSystem.
    for (const auto& fileSystem : *fileSystems()) roots.push_back(fileSystem->makeEntryForPath("/", true));
    send(BRSPluginResult::resultWithStatusMessageAsArray(BRSCommandStatusOK, std::move(roots)), command);
}

void BRSFile::requestAllPaths(const BRSInvokedUrlCommand& command) {
    const auto container = platform::AppContainer::current();
    const std::string library = container->libraryPath();
    // Library/Cloud and Library/NoCloud are created on every call, and NoCloud is excluded from
    // backup. Failures are ignored.
    FileManager::createDirectory(library + "/Cloud", true);
    FileManager::createDirectory(library + "/NoCloud", true);
    FileManager::setExcludedFromBackup(library + "/NoCloud", true);
    const auto bundle = platform::Bundle::main();
    const auto slash = library.rfind('/');
    // The app's home is the parent of the Library folder: "/c/Library" gives "/c". A Library
    // folder directly under "/", or a path with no slash at all, gives "/".
    const std::string home = slash == std::string::npos || slash == 0 ? "/" : library.substr(0, slash);
    Json paths = {{"applicationDirectory", folderUrlText(bundle ? bundle->path() : std::string("/"))},
                  {"applicationStorageDirectory", folderUrlText(home)},
                  {"dataDirectory", folderUrlText(library + "/NoCloud")},
                  {"syncedDataDirectory", folderUrlText(library + "/Cloud")},
                  {"documentsDirectory", folderUrlText(container->documentsPath())},
                  {"cacheDirectory", folderUrlText(container->cachesPath())},
                  {"tempDirectory", folderUrlText(platform::temporaryDirectory())}};
    send(BRSPluginResult::resultWithStatusMessageAsDictionary(BRSCommandStatusOK, std::move(paths)), command);
}

void BRSFile::resolveLocalFileSystemURI(const BRSInvokedUrlCommand& command) {
    const Json argument = command.argumentAtIndex(0);
    std::optional<std::string> decoded;
    if (argument.is_string()) decoded = platform::percentDecode(argument.get_ref<const std::string&>());
    // Escaped again as the local file system escapes its paths, so that "#" stays part of a name;
    // ":" and "?" stay as they are, for the scheme and for the photo library's query.
    static constexpr auto kUnescaped = BRSLocalFilesystem::kPathCharacters | platform::CharacterSet(":?");
    // The argument is decoded and then re-encoded. For example, "a%23b.txt" decodes to "a#b.txt"
    // and is re-encoded to "a%23b.txt", so "#" is not read as a fragment. A non-text argument
    // becomes null, which names no file system.
    const auto url = fileSystemURLforArg(decoded ? Json(platform::percentEncode(*decoded, kUnescaped)) : Json());
    const auto fileSystem = filesystemForURL(url);
    // A URL that cannot be parsed and a URL that no file system holds both come back as an
    // encoding error.
    if (!url.url() || !fileSystem) return send(BRSFileSystem::error(BRSFileErrorEncoding), command);
    send(fileSystem->entryForLocalURI(url), command);
}

// --- entries

void BRSFile::getDirectory(const BRSInvokedUrlCommand& command) {
    Json arguments = command.arguments();
    // Options that are not an object are replaced by an empty object, so any values they held are
    // lost.
    Json options = arguments.size() >= 3 && arguments[2].is_object() ? arguments[2] : Json::object();
    options["getDir"] = 1;
    // getDirectory is getFile with options.getDir set. Missing arguments are padded with nulls so
    // the options always land at index 2: ["url"] becomes ["url", null, {"getDir": 1}].
    if (arguments.size() >= 3) {
        arguments[2] = std::move(options);
    } else {
        while (arguments.size() < 2) arguments.push_back(nullptr);
        arguments.push_back(std::move(options));
    }
    const BRSInvokedUrlCommand getFileCommand(std::move(arguments), command.callbackId(), command.className(),
                                              command.methodName());
    getFile(getFileCommand);
}

void BRSFile::getFile(const BRSInvokedUrlCommand& command) {
    withFileSystem(command, [&](BRSFileSystem& fileSystem, const BRSFilesystemURL& url) {
        send(fileSystem.getFileForURL(url, command.argumentAtIndex(1), command.argumentAtIndex(2)), command);
    });
}

void BRSFile::getParent(const BRSInvokedUrlCommand& command) {
    withFileSystem(command, [&](BRSFileSystem& fileSystem, const BRSFilesystemURL& url) {
        send(fileSystem.getParentForURL(url), command);
    });
}

void BRSFile::setMetadata(const BRSInvokedUrlCommand& command) {
    withFileSystem(command, [&](BRSFileSystem& fileSystem, const BRSFilesystemURL& url) {
        send(fileSystem.setMetadataForURL(url, command.argumentAtIndex(1)), command);
    });
}

void BRSFile::remove(const BRSInvokedUrlCommand& command) { removeItem(command, false); }

void BRSFile::removeRecursively(const BRSInvokedUrlCommand& command) { removeItem(command, true); }

void BRSFile::removeItem(const BRSInvokedUrlCommand& command, bool recursive) {
    const auto url = fileSystemURLforArg(command.argumentAtIndex(0));
    // An empty full path is refused before any lookup, with the same error as a root.
    if (url.fullPath() && url.fullPath()->empty())
        return send(BRSFileSystem::ioError(BRSFileErrorNoModificationAllowed), command);
    const auto fileSystem = filesystemForURL(url);
    if (!fileSystem) return send(BRSFileSystem::ioError(BRSFileErrorNotFound), command);
    // Roots are protected only for local file systems. For any other file system, the removal is
    // left to that file system's own refusal.
    if (const auto path = localPathForURL(*fileSystem, url); path && isRootOfAnyFileSystem(*path))
        return send(BRSFileSystem::ioError(BRSFileErrorNoModificationAllowed), command);
    send(recursive ? fileSystem->recursiveRemoveFileAtURL(url) : fileSystem->removeFileAtURL(url), command);
}

void BRSFile::copyTo(const BRSInvokedUrlCommand& command) { doCopyMove(command, true); }

void BRSFile::moveTo(const BRSInvokedUrlCommand& command) { doCopyMove(command, false); }

void BRSFile::doCopyMove(const BRSInvokedUrlCommand& command, bool isCopy) {
    const Json sourceArgument = command.argumentAtIndex(0);
    const Json destinationArgument = command.argumentAtIndex(1);
    // A null source or destination is reported as not found, before any name checks.
    if (sourceArgument.is_null() || destinationArgument.is_null())
        return send(BRSFileSystem::ioError(BRSFileErrorNotFound), command);
    const auto source = fileSystemURLforArg(sourceArgument);
    const auto destination = fileSystemURLforArg(destinationArgument);
    const auto sourceFileSystem = filesystemForURL(source);
    const auto destinationFileSystem = filesystemForURL(destination);

    Json newName;
    // With only two arguments, the new name is the last component of the source URL. A third
    // argument that is given but is not text, even null, is an encoding error.
    if (command.arguments().size() < 3) {
        if (source.url()) newName = source.url()->lastPathComponent();
    } else {
        newName = command.argumentAtIndex(2);
    }
    if (!newName.is_string()) return send(BRSFileSystem::ioError(BRSFileErrorEncoding), command);
    const std::string name = newName.get<std::string>();
    if (!BRSFileSystem::isValidNewName(name))
        return send(BRSFileSystem::ioError(BRSFileErrorEncoding), command);
    // Name errors are reported before a missing file system. So a bad name for an unknown URL
    // comes back as an encoding error, not as not found.
    if (!sourceFileSystem || !destinationFileSystem) return send(BRSFileSystem::ioError(BRSFileErrorNotFound), command);
    // These root checks apply to moves only; copies skip them.
    if (!isCopy) {
        if (const auto path = localPathForURL(*sourceFileSystem, source); path && isRootOfAnyFileSystem(*path))
            return send(BRSFileSystem::ioError(BRSFileErrorNoModificationAllowed), command);
        // Nor is anything moved onto a root, which would replace the whole file system.
        if (const auto folder = localPathForURL(*destinationFileSystem, destination);
            folder && isRootOfAnyFileSystem((*folder == "/" ? std::string() : *folder) + "/" + name))
            return send(BRSFileSystem::ioError(BRSFileErrorInvalidModification), command);
    }

    // The callback is made on the calling thread. Without a delegate there is nothing to run the
    // work on, and the page gets no answer.
    auto callback = answerLater(command);
    auto delegate = commandDelegate();
    if (!delegate) return;
    // The file systems, the URLs and the name are captured by value, so they stay alive for the
    // background copy. copyFileToURL answers through the callback itself.
    delegate->runInBackground([=] {
        guarded(callback, [&] {
            destinationFileSystem->copyFileToURL(destination, name, sourceFileSystem, source, isCopy, callback);
        });
    });
}

void BRSFile::getFileMetadata(const BRSInvokedUrlCommand& command) {
    withFileSystem(command, [&](BRSFileSystem& fileSystem, const BRSFilesystemURL& url) {
        // The metadata answer may arrive later, on another thread, through the weakly held plugin.
        fileSystem.getFileMetadataForURL(url, answerLater(command));
    });
}

void BRSFile::readEntries(const BRSInvokedUrlCommand& command) {
    withFileSystem(command, [&](BRSFileSystem& fileSystem, const BRSFilesystemURL& url) {
        send(fileSystem.readEntriesAtURL(url), command);
    });
}

void BRSFile::testFileExists(const BRSInvokedUrlCommand& command) {
    const Json path = command.argumentAtIndex(0);
    // This tests a raw native path, not a file-system URL. Anything that is not clean text counts
    // as absent, and the answer is 1 or 0.
    const bool exists = isPathText(path) && FileManager::fileExists(path.get_ref<const std::string&>());
    send(BRSPluginResult::resultWithStatusMessageAsInt(BRSCommandStatusOK, exists ? 1 : 0), command);
}

void BRSFile::testDirectoryExists(const BRSInvokedUrlCommand& command) {
    const Json path = command.argumentAtIndex(0);
    const bool exists = isPathText(path) && FileManager::isDirectory(path.get_ref<const std::string&>());
    send(BRSPluginResult::resultWithStatusMessageAsInt(BRSCommandStatusOK, exists ? 1 : 0), command);
}

void BRSFile::getFreeDiskSpace(const BRSInvokedUrlCommand& command) {
    const auto free = checkFreeDiskSpace(rootDocsPath_);
    // The free space is sent as decimal text, and as "0" when it cannot be found.
    send(BRSPluginResult::resultWithStatusMessageAsString(BRSCommandStatusOK, std::to_string(free.value_or(0))),
         command);
}

void BRSFile::_getLocalFilesystemPath(const BRSInvokedUrlCommand& command) {
    // The path comes only from file systems with the URL's name, and unknown URLs get the fixed
    // error message.
    if (auto path = filesystemPathForURL(fileSystemURLforArg(command.argumentAtIndex(0))))
        return send(BRSPluginResult::resultWithStatusMessageAsString(BRSCommandStatusOK, std::move(*path)), command);
    send(BRSPluginResult::resultWithStatusMessageAsString(BRSCommandStatusError, "Cannot resolve URL to a file"),
         command);
}

// --- content

void BRSFile::readAsText(const BRSInvokedUrlCommand& command) {
    const Json encoding = command.argumentAtIndex(1);
    // The file system is checked before the encoding, so an unknown URL with a bad encoding is
    // reported as not found.
    if (!filesystemForURL(fileSystemURLforArg(command.argumentAtIndex(0))))
        return send(BRSFileSystem::ioError(BRSFileErrorNotFound), command);
    // The comparison ignores case, so "utf-8" passes. "UTF8" and every other name are refused with
    // an encoding error.
    if (!encoding.is_string() || !platform::equalsIgnoringCase(encoding.get_ref<const std::string&>(), "UTF-8")) {
        platform::log("Only UTF-8 encodings are currently supported by readAsText");
        return send(BRSFileSystem::ioError(BRSFileErrorEncoding), command);
    }
    readAs(command, ReadKind::Text);
}

void BRSFile::readAsDataURL(const BRSInvokedUrlCommand& command) { readAs(command, ReadKind::DataURL); }

void BRSFile::readAsArrayBuffer(const BRSInvokedUrlCommand& command) { readAs(command, ReadKind::ArrayBuffer); }

void BRSFile::readAsBinaryString(const BRSInvokedUrlCommand& command) { readAs(command, ReadKind::BinaryString); }

namespace {

// The answer to a read of the given kind. The bytes are moved into the answer where they can be.
BRSPluginResult::Ptr readAnswer(int kind, std::optional<Bytes> data, std::optional<std::string> mimeType,
                                std::int32_t error) {
    // When there is no data, the error code is passed on from the file system unchanged.
    if (!data) return BRSFileSystem::ioError(error);
    // The kind is ReadKind cast to int, so the cases depend on the enum's order: Text 0, DataURL
    // 1, ArrayBuffer 2, BinaryString 3.
    switch (kind) {
    case 0:  // text
        // Invalid UTF-8 in the text fails the whole read, rather than having the bad bytes
        // replaced.
        if (!isValidUtf8(*data)) return BRSFileSystem::ioError(BRSFileErrorEncoding);
        return BRSPluginResult::resultWithStatusMessageAsString(BRSCommandStatusOK, std::string(data->begin(), data->end()));
    case 1: {  // data URL
        std::string text = "data:" + mimeType.value_or("*/*") + ";base64,";
        text += platform::base64Encode(*data);
        return BRSPluginResult::resultWithStatusMessageAsString(BRSCommandStatusOK, std::move(text));
    }
    case 2:  // byte buffer
        return BRSPluginResult::resultWithStatusMessageAsArrayBuffer(BRSCommandStatusOK, *data);
    default:  // one character per byte
        return BRSPluginResult::resultWithStatusMessageAsString(BRSCommandStatusOK, binaryString(*data));
    }
}

}  // namespace

void BRSFile::readAs(const BRSInvokedUrlCommand& command, ReadKind kind) {
    // readAsText: 0 URL, 1 encoding, 2 start, 3 end; the others: 0 URL, 1 start, 2 end.
    const std::size_t first = kind == ReadKind::Text ? 2 : 1;
    // The URL is mapped on the calling thread. Only the read itself and the building of the answer
    // run in the background.
    const auto url = fileSystemURLforArg(command.argumentAtIndex(0));
    const std::int64_t start = command.int64ArgumentAtIndex(first);
    const std::int64_t end = command.int64ArgumentAtIndex(first + 1);
    auto fileSystem = filesystemForURL(url);
    if (!fileSystem) return send(BRSFileSystem::ioError(BRSFileErrorNotFound), command);
    auto delegate = commandDelegate();
    if (!delegate) return;
    // The kind is passed on as an int because readAnswer takes it that way.
    delegate->runInBackground([fileSystem, url, start, end, kind = static_cast<int>(kind), callback = answerLater(command)] {
        guarded(callback, [&] {
            // The answer may come later, on another thread (the photo library): everything is held by value.
            fileSystem->readFileAtURL(url, start, end,
                                      [callback, kind](std::optional<Bytes> data, std::optional<std::string> mimeType,
                                                       std::int32_t error) {
                                          BRSPluginResult::Ptr answer;
                                          // This exception handling is needed because the read
                                          // callback can run outside guarded, on the photo
                                          // library's thread, where guarded's catch no longer
                                          // covers it.
                                          try {
                                              answer = readAnswer(kind, std::move(data), std::move(mimeType), error);
                                          } catch (const std::exception&) {  // no memory for the answer
                                              answer = BRSFileSystem::ioError(BRSFileErrorNotFound);
                                          }
                                          callback(std::move(answer));
                                      });
        });
    });
}

void BRSFile::truncate(const BRSInvokedUrlCommand& command) {
    withFileSystem(command, [&](BRSFileSystem& fileSystem, const BRSFilesystemURL& url) {
        // Truncation runs on the calling thread, and the answer is sent directly.
        const auto position = static_cast<std::uint64_t>(command.int64ArgumentAtIndex(1));
        send(fileSystem.truncateFileAtURL(url, position), command);
    });
}

void BRSFile::write(const BRSInvokedUrlCommand& command) {
    auto delegate = commandDelegate();
    if (!delegate) return;
    // The command is copied into the task, and bytes later points into that copy. The span
    // therefore stays valid for the whole synchronous write. If the plugin is gone when the task
    // runs, nothing is written and no answer is sent.
    delegate->runInBackground([weakSelf = weakAs<BRSFile>(), command, callback = answerLater(command)] {
        guarded(callback, [&] {
            auto self = weakSelf.lock();
            if (!self) return;
            const Json& arguments = command.arguments();
            const Json* data = arguments.size() > 1 ? &arguments[1] : nullptr;
            std::span<const std::uint8_t> bytes;
            // Text is written as its UTF-8 bytes, and binary data as it is. Any other argument
            // gets an error status with a message, not a file error code.
            if (data && data->is_string()) {
                const auto& text = data->get_ref<const std::string&>();
                bytes = {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
            } else if (data && data->is_binary()) {
                bytes = data->get_binary();
            } else {
                return callback(
                    BRSPluginResult::resultWithStatusMessageAsString(BRSCommandStatusError, "Invalid parameter type"));
            }
            // Unlike the other actions, the URL lookup happens on the background thread. This is
            // safe because the file system list is read as a snapshot.
            const auto url = self->fileSystemURLforArg(command.argumentAtIndex(0));
            const auto fileSystem = self->filesystemForURL(url);
            if (!fileSystem) return callback(BRSFileSystem::ioError(BRSFileErrorNotFound));
            // The position comes from argument 2. The file system decides how a position past the
            // end is handled.
            const auto position = static_cast<std::uint64_t>(command.int64ArgumentAtIndex(2));
            callback(fileSystem->writeToFileAtURL(url, bytes, position));
        });
    });
}
