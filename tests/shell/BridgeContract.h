/*
 * Helpers that read the shared page-bridge contract for C++ tests. One loads the JSON file, one
 * replaces its byte placeholders with byte buffers, and one builds the BRSPluginResult an answer
 * row describes. Tests compare the results and commands they build with the texts and values the
 * contract records.
 */
#pragma once

// The shared page-bridge contract (tests/fixtures/bridge-contract.json), for C++ tests.

#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/Json.h"
#include "shell/BRSPluginResult.h"

// Reads the whole file through its stream buffer. A missing file or a parse failure gives a null
// Json, so callers check for the keys they need before using them.
inline platform::Json loadBridgeContract() {
    // BRS_SOURCE_DIR must be defined when building; the path is taken from the source tree, not
    // the working directory.
    std::ifstream in(std::string(BRS_SOURCE_DIR) + "/tests/fixtures/bridge-contract.json");
    std::stringstream text;
    text << in.rdbuf();
    return platform::parseJson(text.str()).value_or(platform::Json());
}

// Replaces every {"$bytes": [...]} in a contract value by the byte buffer it stands for.
inline platform::Json withContractBytes(platform::Json value) {
    // Only a one-key object holding "$bytes" counts as a placeholder; an object with more keys is
    // walked like any other.
    if (value.is_object() && value.size() == 1 && value.contains("$bytes")) {
        return platform::Json::binary(value["$bytes"].get<platform::Bytes>());
    }
    // Recurses into each element of arrays and objects, so placeholders at any depth are replaced.
    if (value.is_structured()) {
        for (auto& element : value) element = withContractBytes(std::move(element));
    }
    return value;
}

// The result an answer row describes ("result" and "keepCallback"), built with the factory of
// its kind; nullptr for an unknown kind.
inline BRSPluginResult::Ptr contractResult(const platform::Json& row) {
    const platform::Json& r = row["result"];
    // The status is read as a plain int and cast, so the contract stores numeric codes.
    const auto status = static_cast<BRSCommandStatus>(r["status"].get<int>());
    const std::string kind = r["kind"];
    BRSPluginResult::Ptr result;
    // Each kind is compared on its own line and no two match, so at most one factory runs; an
    // unknown kind leaves result null.
    if (kind == "none") result = BRSPluginResult::resultWithStatus(status);
    if (kind == "string") result = BRSPluginResult::resultWithStatusMessageAsString(status, r["message"]);
    if (kind == "array") result = BRSPluginResult::resultWithStatusMessageAsArray(status, r["message"]);
    if (kind == "dictionary") result = BRSPluginResult::resultWithStatusMessageAsDictionary(status, r["message"]);
    if (kind == "int") result = BRSPluginResult::resultWithStatusMessageAsInt(status, r["message"].get<std::int32_t>());
    if (kind == "nsinteger")
        result = BRSPluginResult::resultWithStatusMessageAsNSInteger(status, r["message"].get<std::int64_t>());
    if (kind == "double") result = BRSPluginResult::resultWithStatusMessageAsDouble(status, r["message"].get<double>());
    if (kind == "bool") result = BRSPluginResult::resultWithStatusMessageAsBool(status, r["message"].get<bool>());
    if (kind == "arrayBuffer")
        result = BRSPluginResult::resultWithStatusMessageAsArrayBuffer(status, r["bytes"].get<platform::Bytes>());
    if (kind == "multipart")
        result = BRSPluginResult::resultWithStatusMessageAsMultipart(status, withContractBytes(r["parts"]));
    if (kind == "errorObject")
        result = BRSPluginResult::resultWithStatusMessageToErrorObject(status, r["code"].get<std::int32_t>());
    // The keep-callback flag is applied only to a result that was built.
    if (result) result->setKeepCallbackAsBool(row["keepCallback"].get<bool>());
    return result;
}
