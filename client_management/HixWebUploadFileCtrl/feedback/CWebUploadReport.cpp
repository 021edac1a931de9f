#include "feedback/CWebUploadReport.h"

#include <cstdint>
#include <ctime>

#include "feedback/CReportChannelBinding.h"
#include "json/CHixJsonArray.h"
#include "json/CHixJsonWrite.h"
#include "log/ModuleLog.h"
#include "util/StringUtil.h"

namespace hix {

namespace {

// Record types known to the console, by number; this module sends number 9 only.
const char* const kRecordTypeNames[] = {
    "",
    "process_log",
    "remote_control_assist",
    "external_device_alarm",
    "energy_manage_log",
    "ssid_log",
    "mobile_storage_client_log",
    "file_audit",
    "service_management_log",
    "web_upload_log",
};
constexpr int kWebUploadLog = 9;

// Value-type codes of a field object.
constexpr int kValueString = 0;
constexpr int kValueInteger = 2;
constexpr int kValueInt64 = 10;

// One field object: "name", "value_type" and the value member, in that order. Names and
// texts are copied into the writer's pool.
HixJsonValue FieldObject(const char* name, int valueType, const char* valueMember, HixJsonValue& value,
                         HixJsonAllocator& allocator) {
    HixJsonValue field(rapidjson::kObjectType);
    field.AddMember(HixJsonValue("name", allocator), HixJsonValue(name, allocator), allocator);
    field.AddMember(HixJsonValue("value_type", allocator), HixJsonValue(valueType), allocator);
    field.AddMember(HixJsonValue(valueMember, allocator), value, allocator);
    return field;
}

HixJsonValue Text(const std::string& text, HixJsonAllocator& allocator) {
    return HixJsonValue(text.data(), static_cast<rapidjson::SizeType>(text.size()), allocator);
}

void Append(CHixJsonArray& fields, HixJsonValue field) { fields.PushBack(field); }

}  // namespace

void CWebUploadReport::Report() {
    CHixJsonWrite writer;
    HixJsonAllocator& allocator = writer.GetMyAllocator();
    CHixJsonArray fields(allocator);

    // -1 when the clock cannot be read
    HixJsonValue time(static_cast<int64_t>(std::time(nullptr)));
    Append(fields, FieldObject("report_time", kValueInt64, "single_int64", time, allocator));
    // Both texts are UTF-8 before the writer escapes them: no byte of an escape can then be
    // read as part of a character, whatever bytes the name and the URL hold.
    HixJsonValue file = Text(ValidUtf8(fileName), allocator);
    Append(fields, FieldObject("file_name", kValueString, "single_string", file, allocator));
    HixJsonValue url = Text(Utf8FromAnsi(uploadUrl), allocator);
    Append(fields, FieldObject("upload_url", kValueString, "single_string", url, allocator));
    HixJsonValue result(allowed ? 1 : 0);
    Append(fields, FieldObject("result", kValueInteger, "single_integer", result, allocator));
    writer.AddObject("fields", fields);

    const std::string record = writer.GetJson();

    NSFRAMEWORK::ReportResult answer{};
    CReportChannelBinding::Send(&answer, kRecordTypeNames[kWebUploadLog], record.c_str());
    const bool taken = answer.code == 0;
    HIX_LOG(log::kLevelProgress, L"CWebUploadReport::Report", L"reportlog is:%s, detail:%s", taken ? L"success" : L"fail",
            WideFromUtf8(record).c_str());
}

}  // namespace hix
