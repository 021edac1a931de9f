#include "feedback/CWebUploadReport.h"

#include <cstdint>
#include <ctime>

// The module's rapidjson settings come before any rapidjson header.
#include "json/internal/RapidJsonConfig.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "feedback/CReportChannelBinding.h"
#include "log/ModuleLog.h"
#include "module/HostServices.h"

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

using Value = rapidjson::Value;
using Allocator = rapidjson::Document::AllocatorType;

Value Text(const char* text, Allocator& allocator) { return Value(text, allocator); }
Value Text(const std::string& text, Allocator& allocator) {
    return Value(text.data(), static_cast<rapidjson::SizeType>(text.size()), allocator);
}

Value FieldObject(const char* name, int valueType, const char* valueMember, Value value, Allocator& allocator) {
    Value field(rapidjson::kObjectType);
    field.AddMember(Text("name", allocator), Text(name, allocator), allocator);
    field.AddMember(Text("value_type", allocator), Value(valueType), allocator);
    field.AddMember(Text(valueMember, allocator), value, allocator);
    return field;
}

}  // namespace

std::string CWebUploadReport::BuildRecord(long long reportTime) const {
    rapidjson::Document document;
    document.SetObject();
    Allocator& allocator = document.GetAllocator();
    Value fields(rapidjson::kArrayType);
    fields.PushBack(FieldObject("report_time", kValueInt64, "single_int64", Value(static_cast<int64_t>(reportTime)),
                                allocator),
                    allocator);
    fields.PushBack(FieldObject("file_name", kValueString, "single_string", Text(fileName, allocator), allocator),
                    allocator);
    fields.PushBack(FieldObject("upload_url", kValueString, "single_string", Text(uploadUrl, allocator), allocator),
                    allocator);
    fields.PushBack(FieldObject("result", kValueInteger, "single_integer", Value(allowed ? 1 : 0), allocator),
                    allocator);
    document.AddMember(Text("fields", allocator), fields, allocator);

    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

void CWebUploadReport::Report() {
    const long long now = static_cast<long long>(std::time(nullptr));  // -1 when the clock cannot be read
    const std::string json = BuildRecord(now);
    const std::string record = hix::host::WideToUtf8(hix::host::Cp936ToWide(json));

    NSFRAMEWORK::ReportResult result{};
    CReportChannelBinding::Send(&result, kRecordTypeNames[kWebUploadLog], record.c_str());
    const bool taken = result.code == 0;
    HIX_LOG(30, L"CWebUploadReport::Report", L"reportlog is:%s, detail:%s", taken ? L"success" : L"fail",
            hix::host::Utf8ToWide(record).c_str());
}
