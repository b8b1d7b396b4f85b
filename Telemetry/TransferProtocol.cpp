/*
 * Writes and strictly reads the JSON messages passed between HttpsClient and the transfer tool.
 * Writers dump compact JSON followed by a newline, with bodies in Base64. Readers first check the
 * total size, then require exactly the expected keys through parsedObject. After that, the text,
 * number and bytes helpers check each field's type and bound. Every refusal throws a TransferError
 * prefixed "Unreadable transfer message:".
 */
#include "Telemetry/TransferProtocol.h"

#include <nlohmann/json.hpp>

#include <set>
#include <string>

namespace quillmere {
namespace {

using nlohmann::json;

// Larger than any message the tool writes; a longer one is cut.
constexpr qsizetype longestMessage = 4096;
// These bounds, in UTF-8 bytes, apply to the order's url and authorities fields.
constexpr qsizetype longestAddress = 8192;
constexpr qsizetype longestPath = 4096;

[[noreturn]] void refuse(const std::string& why)
{
    throw TransferError("Unreadable transfer message: " + why);
}

json parsedObject(QByteArrayView text, const std::set<std::string>& keys)
{
    // Parsing with exceptions turned off yields a discarded value for bad JSON, including invalid
    // UTF-8, so all such input gets one message. Unknown keys are checked before missing ones, and
    // a reported key is cut to 64 bytes to keep the message short.
    json parsed = json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        refuse("not a JSON object");
    for (const auto& [key, value] : parsed.items()) {
        if (!keys.contains(key))
            refuse("unknown field \"" + key.substr(0, 64) + "\"");
    }
    for (const std::string& key : keys) {
        if (!parsed.contains(key))
            refuse("no field \"" + key + "\"");
    }
    return parsed;
}

const std::string& text(const json& object, const char* key, qsizetype longest)
{
    // at() cannot throw here, because parsedObject has already required every key.
    const json& value = object.at(key);
    if (!value.is_string())
        refuse(std::string("\"") + key + "\" is not a text");
    // Returns a reference into object, which is valid only while that object lives; the length is
    // counted in UTF-8 bytes.
    const std::string& held = value.get_ref<const std::string&>();
    if (static_cast<qsizetype>(held.size()) > longest)
        refuse(std::string("\"") + key + "\" is too long");
    return held;
}

qint64 number(const json& object, const char* key, qint64 least, qint64 most)
{
    const json& value = object.at(key);
    if (!value.is_number_integer())
        refuse(std::string("\"") + key + "\" is not a whole number");
    // An unsigned value above most becomes most + 1 before conversion, so it fails the range check
    // instead of wrapping. For example, 18446744073709551615 would otherwise read as -1.
    const qint64 held = value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(most) ? most + 1
                                                                                                       : value.get<qint64>();
    if (held < least || held > most)
        refuse(std::string("\"") + key + "\" is out of range");
    return held;
}

QByteArray bytes(const json& object, const char* key, qsizetype longest)
{
    // Bounds the encoded text at the Base64 length of longest bytes; for example, 1000 bytes allow
    // (1000 + 2) / 3 * 4 = 1336 characters. Aborting on decoding errors makes input such as "%%"
    // fail instead of being skipped.
    const std::string& encoded = text(object, key, (longest + 2) / 3 * 4);
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(encoded),
                                                   QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() > longest)
        refuse(std::string("\"") + key + "\" is not Base64 of at most its size");
    return decoded.decoded;
}

std::string base64(const QByteArray& data)
{
    return data.toBase64().toStdString();
}

// The characters of a token (RFC 9110), which method and header names are.
bool isToken(const std::string& word)
{
    static const std::string others = "!#$%&'*+-.^_`|~";
    // An empty word, or one holding a space, colon or slash, is refused. So "GET /x" is not a
    // method, and "A:" is not a header name.
    if (word.empty())
        return false;
    for (const char c : word) {
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && others.find(c) == std::string::npos)
            return false;
    }
    return true;
}

QByteArray dumped(const json& object)
{
    // A trailing newline ends each message.
    return QByteArray::fromStdString(object.dump()) + '\n';
}

} // namespace

QByteArray TransferProtocol::writeOrder(const Order& order)
{
    json headers = json::array();
    for (const auto& [name, value] : order.request.headers)
        headers.push_back({name.toStdString(), HttpsClient::headerValue(value).toStdString()});
    return dumped({
        {"url", order.request.url.toString(QUrl::FullyEncoded).toStdString()},
        {"method", order.request.method.toStdString()},
        {"headers", headers},
        {"body", base64(order.request.body)},
        {"timeoutSeconds", order.request.timeoutSeconds},
        {"largestAnswer", order.request.largestAnswer},
        {"authorities", order.authorities.toStdString()},
    });
}

TransferProtocol::Order TransferProtocol::readOrder(QByteArrayView text)
{
    // The size is checked before parsing, so an oversized input is never parsed.
    if (text.size() > largestOrder)
        refuse("the order is larger than " + std::to_string(largestOrder) + " bytes");
    const json object = parsedObject(
        text, {"url", "method", "headers", "body", "timeoutSeconds", "largestAnswer", "authorities"});
    Order order;
    // StrictMode refuses a malformed address. The https scheme is not checked here; perform checks
    // it.
    order.request.url = QUrl(QString::fromStdString(quillmere::text(object, "url", longestAddress)), QUrl::StrictMode);
    if (!order.request.url.isValid())
        refuse("\"url\" is not an address");
    const std::string& method = quillmere::text(object, "method", 32);
    if (!isToken(method))
        refuse("\"method\" is not a method name");
    order.request.method = QByteArray::fromStdString(method);
    const json& headers = object.at("headers");
    if (!headers.is_array() || headers.size() > mostHeaders)
        refuse("\"headers\" is not a list of at most " + std::to_string(mostHeaders) + " headers");
    for (const json& header : headers) {
        if (!header.is_array() || header.size() != 2 || !header[0].is_string() || !header[1].is_string())
            refuse("a header is not a pair of texts");
        const std::string& name = header[0].get_ref<const std::string&>();
        const std::string& value = header[1].get_ref<const std::string&>();
        if (!isToken(name) || name.size() > 256 || value.size() > 8192)
            refuse("a header's name or value is not allowed");
        order.request.headers.emplace_back(QByteArray::fromStdString(name), QString::fromStdString(value));
    }
    order.request.body = bytes(object, "body", largestOrder);
    // The time-out must be 1 to longestTimeoutSeconds, and largestAnswer 0 to largestOrder.
    order.request.timeoutSeconds = static_cast<int>(number(object, "timeoutSeconds", 1, longestTimeoutSeconds));
    order.request.largestAnswer = number(object, "largestAnswer", 0, largestOrder);
    order.authorities = QString::fromStdString(quillmere::text(object, "authorities", longestPath));
    return order;
}

QByteArray TransferProtocol::writeAnswer(const HttpsAnswer& answer)
{
    return dumped({{"status", answer.status}, {"body", base64(answer.body)}});
}

QByteArray TransferProtocol::writeFailure(const QString& message)
{
    return dumped({{"failure", message.left(longestMessage).toStdString()}});
}

qsizetype TransferProtocol::largestOutcome(qint64 largestAnswer)
{
    return (std::clamp<qint64>(largestAnswer, 0, largestOrder) + 2) / 3 * 4 + longestMessage * 6 + 64;
}

HttpsAnswer TransferProtocol::readAnswer(QByteArrayView text, qint64 largestAnswer)
{
    if (text.size() > largestOutcome(largestAnswer))
        refuse("the answer is too large");
    const json object = parsedObject(text, {"status", "body"});
    // Status must lie from 100 to 999.
    return {static_cast<int>(number(object, "status", 100, 999)), bytes(object, "body", largestAnswer)};
}

QString TransferProtocol::readFailure(QByteArrayView text)
{
    const json object = parsedObject(text, {"failure"});
    // Allows 6 bytes per unit of a message, matching the cut writeFailure makes.
    return QString::fromStdString(quillmere::text(object, "failure", longestMessage * 6));
}

} // namespace quillmere
