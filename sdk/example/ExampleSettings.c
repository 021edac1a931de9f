/*
 * "talvex.ext" of the example host: the host settings service, which the module finds
 * through the export GetServiceInterface of this already loaded library. It answers the
 * policy keys of section "client_management" from a small table; the host switches
 * protection on and off with ExampleSetProtection.
 *
 * Every read writes the error record, success included (code 0, empty message): the module
 * reads a whole policy with one record and does not clear it between the reads.
 */
#include <string.h>

#include "hixsdk/HixFramework.h"

enum { kCodeMissing = 1, kCodeWrongType = 2 };

typedef enum { kBool, kInt64, kString, kJson } Kind;

typedef struct Setting {
    const char* key;
    Kind kind;
    int64_t number; /* kBool, kInt64 */
    const char* text; /* kString, kJson */
} Setting;

static Setting settings[] = {
    {"net_protection.enabled", kBool, 0, NULL},
    {"net_protection.web_upload.enabled", kBool, 1, NULL},
    {"net_protection.web_upload.large_file.enabled", kBool, 1, NULL},
    {"net_protection.web_upload.large_file.max_value", kInt64, 1, NULL}, /* MiB */
    {"net_protection.web_upload.large_file.permit", kInt64, 0, NULL},   /* larger files forbidden */
    {"net_protection.web_upload.white_list.list", kJson, 0, "[{\"url\":\"intranet.example.com\",\"type\":\"\"}]"},
    {"net_protection.web_upload.dlp.enabled", kBool, 1, NULL},
    {"net_protection.web_upload.message.enabled", kBool, 0, NULL},
    {"net_protection.web_upload.message", kString, 0, "Uploading this file is not allowed."},
};

static void Report(SettingsError* e, int32_t code, const char* message) {
    if (!e) return;
    e->code = code;
    memset(e->message, 0, sizeof e->message);
    strncpy(e->message, message, sizeof e->message - 1);
}

/* Finds section/key of the given kind; writes the error record either way. */
static const Setting* Find(SettingsError* e, const char* section, const char* key, Kind kind) {
    size_t i;
    if (!section || !key || strcmp(section, "client_management") != 0) {
        Report(e, kCodeMissing, "no such section");
        return NULL;
    }
    for (i = 0; i < sizeof settings / sizeof settings[0]; ++i) {
        if (strcmp(settings[i].key, key) != 0) continue;
        if (settings[i].kind != kind) {
            Report(e, kCodeWrongType, "the value has another type");
            return NULL;
        }
        Report(e, 0, "");
        return &settings[i];
    }
    Report(e, kCodeMissing, "no such key");
    return NULL;
}

static uint32_t HIX_ROF_CALL Settings_AddRef(ISettingsService* self) { (void)self; return 2; }
static uint32_t HIX_ROF_CALL Settings_Release(ISettingsService* self) { (void)self; return 1; }
static int32_t HIX_ROF_CALL Settings_QueryInterface(ISettingsService* self, const RofIid* iid, void** out) {
    (void)self;
    (void)iid;
    if (out) *out = NULL;
    return kRofNoInterface;
}
/* Slots the module does not call. */
static int32_t HIX_ROF_CALL Settings_Zero(ISettingsService* self) { (void)self; return 0; }
static int32_t HIX_ROF_CALL Settings_Has(ISettingsService* self, const char* s) { (void)self; (void)s; return 0; }
static int32_t HIX_ROF_CALL Settings_HasKey(ISettingsService* self, const char* s, const char* k) {
    (void)self; (void)s; (void)k;
    return 0;
}
static int32_t HIX_ROF_CALL Settings_SetInt64(ISettingsService* self, SettingsError* e, const char* s, const char* k, int64_t v, int32_t r) {
    (void)self; (void)s; (void)k; (void)v; (void)r;
    Report(e, kCodeWrongType, "read-only");
    return kCodeWrongType;
}
static int32_t HIX_ROF_CALL Settings_SetBool(ISettingsService* self, SettingsError* e, const char* s, const char* k, HixBool8 v, int32_t r) {
    (void)self; (void)s; (void)k; (void)v; (void)r;
    Report(e, kCodeWrongType, "read-only");
    return kCodeWrongType;
}
static int32_t HIX_ROF_CALL Settings_SetDouble(ISettingsService* self, SettingsError* e, const char* s, const char* k, double v, int32_t r) {
    (void)self; (void)s; (void)k; (void)v; (void)r;
    Report(e, kCodeWrongType, "read-only");
    return kCodeWrongType;
}
static int32_t HIX_ROF_CALL Settings_SetText(ISettingsService* self, SettingsError* e, const char* s, const char* k, const char* v, int32_t r) {
    (void)self; (void)s; (void)k; (void)v; (void)r;
    Report(e, kCodeWrongType, "read-only");
    return kCodeWrongType;
}
static int32_t HIX_ROF_CALL Settings_Remove(ISettingsService* self, SettingsError* e, const char* s, const char* k, int32_t r) {
    (void)self; (void)s; (void)k; (void)r;
    Report(e, kCodeWrongType, "read-only");
    return kCodeWrongType;
}
static int32_t HIX_ROF_CALL Settings_Subscribe(ISettingsService* self, const char* s, void* callback) {
    (void)self; (void)s; (void)callback;
    return 0;
}
static int32_t HIX_ROF_CALL Settings_GetInt32(ISettingsService* self, SettingsError* e, const char* s, const char* k, int32_t* out, int32_t r) {
    (void)self; (void)s; (void)k; (void)out; (void)r;
    Report(e, kCodeWrongType, "not offered");
    return kCodeWrongType;
}
static int32_t HIX_ROF_CALL Settings_GetDouble(ISettingsService* self, SettingsError* e, const char* s, const char* k, double* out, int32_t r) {
    (void)self; (void)s; (void)k; (void)out; (void)r;
    Report(e, kCodeWrongType, "not offered");
    return kCodeWrongType;
}

/* The slots the module reads: 17, 18, 20 and 21. The output is written only on success. */
static int32_t HIX_ROF_CALL Settings_GetInt64(ISettingsService* self, SettingsError* e, const char* s, const char* k, int64_t* out, int32_t r) {
    const Setting* setting = Find(e, s, k, kInt64);
    (void)self;
    (void)r;
    if (!setting) return e ? e->code : kCodeMissing;
    if (out) *out = setting->number;
    return 0;
}
static int32_t HIX_ROF_CALL Settings_GetBool(ISettingsService* self, SettingsError* e, const char* s, const char* k, uint8_t* out, int32_t r) {
    const Setting* setting = Find(e, s, k, kBool);
    (void)self;
    (void)r;
    if (!setting) return e ? e->code : kCodeMissing;
    if (out) *out = (uint8_t)(setting->number != 0);
    return 0;
}
static int32_t GetText(SettingsError* e, const char* s, const char* k, ISimpleString* out, Kind kind) {
    const Setting* setting = Find(e, s, k, kind);
    if (!setting) return e ? e->code : kCodeMissing;
    /* The out-parameter is the module's object: its slots are called like any framework
     * slot, HIX_ROF_CALL with `this` first. */
    if (out) out->vtbl->Assign(out, setting->text, (uint32_t)strlen(setting->text));
    return 0;
}
static int32_t HIX_ROF_CALL Settings_GetString(ISettingsService* self, SettingsError* e, const char* s, const char* k, ISimpleString* out, int32_t r) {
    (void)self;
    (void)r;
    return GetText(e, s, k, out, kString);
}
static int32_t HIX_ROF_CALL Settings_GetJson(ISettingsService* self, SettingsError* e, const char* s, const char* k, ISimpleString* out, int32_t r) {
    (void)self;
    (void)r;
    return GetText(e, s, k, out, kJson);
}

static const ISettingsServiceVtbl settingsTable = {
    Settings_AddRef, Settings_Release, Settings_QueryInterface,
    Settings_Zero,                                  /* 3 */
    Settings_Has, Settings_HasKey,                  /* 4, 5 */
    Settings_SetInt64, Settings_SetBool, Settings_SetDouble, Settings_SetText, Settings_SetText, /* 6 - 10 */
    Settings_Remove,                                /* 11 */
    Settings_Subscribe, Settings_Subscribe,         /* 12, 13 */
    Settings_Zero, Settings_Zero,                   /* 14, 15 */
    Settings_GetInt32, Settings_GetInt64, Settings_GetBool, Settings_GetDouble, /* 16 - 19 */
    Settings_GetString, Settings_GetJson            /* 20, 21 */
};
static ISettingsService settingsService = {&settingsTable};

HIX_EXTERN_C_BEGIN

/* Not reference-taken: the service lives as long as the process. */
HIX_DLL_EXPORT ISettingsService* HIX_C_CALL GetServiceInterface(void) { return &settingsService; }

/* Switches "net_protection.enabled"; the module reads it at its next policy notification. */
HIX_DLL_EXPORT void HIX_C_CALL ExampleSetProtection(int on) { settings[0].number = on ? 1 : 0; }

HIX_EXTERN_C_END
