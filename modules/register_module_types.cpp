#include "modules/register_module_types.h"

#include "modules/bullet/register_types.h"
#include "modules/dds/register_types.h"
#include "modules/enet/register_types.h"
#include "modules/freetype/register_types.h"
#include "modules/zvnative/register_types.h"
#include "modules/zvscript/register_types.h"
#include "modules/gridmap/register_types.h"
#include "modules/hdr/register_types.h"
#include "modules/jpg/register_types.h"
#include "modules/mobile_vr/register_types.h"
#include "modules/ogg/register_types.h"
#include "modules/openssl/register_types.h"
#include "modules/opus/register_types.h"
#include "modules/pvr/register_types.h"
#include "modules/recast/register_types.h"
#include "modules/regex/register_types.h"
#include "modules/stb_vorbis/register_types.h"
#include "modules/svg/register_types.h"
#include "modules/tga/register_types.h"
#include "modules/theora/register_types.h"
#include "modules/visual_script/register_types.h"
#include "modules/vorbis/register_types.h"
#include "modules/webm/register_types.h"
#include "modules/webp/register_types.h"

const ModuleRegistration module_registrations[] = {
	{ "bullet", register_bullet_types, unregister_bullet_types },
	{ "dds", register_dds_types, unregister_dds_types },
	{ "enet", register_enet_types, unregister_enet_types },
	{ "freetype", register_freetype_types, unregister_freetype_types },
	{ "zvnative", register_zvnative_types, unregister_zvnative_types },
	{ "zvscript", register_zvscript_types, unregister_zvscript_types },
	{ "gridmap", register_gridmap_types, unregister_gridmap_types },
	{ "hdr", register_hdr_types, unregister_hdr_types },
	{ "jpg", register_jpg_types, unregister_jpg_types },
	{ "mobile_vr", register_mobile_vr_types, unregister_mobile_vr_types },
	{ "ogg", register_ogg_types, unregister_ogg_types },
	{ "openssl", register_openssl_types, unregister_openssl_types },
	{ "opus", register_opus_types, unregister_opus_types },
	{ "pvr", register_pvr_types, unregister_pvr_types },
	{ "recast", register_recast_types, unregister_recast_types },
	{ "regex", register_regex_types, unregister_regex_types },
	{ "stb_vorbis", register_stb_vorbis_types, unregister_stb_vorbis_types },
	{ "svg", register_svg_types, unregister_svg_types },
	{ "tga", register_tga_types, unregister_tga_types },
	{ "theora", register_theora_types, unregister_theora_types },
	{ "visual_script", register_visual_script_types, unregister_visual_script_types },
	{ "vorbis", register_vorbis_types, unregister_vorbis_types },
	{ "webm", register_webm_types, unregister_webm_types },
	{ "webp", register_webp_types, unregister_webp_types },
	{ nullptr, nullptr, nullptr },
};

void register_module_types() {
	for (const ModuleRegistration *m = module_registrations; m->name; m++) {
		m->register_func();
	}
}

void unregister_module_types() {
	for (const ModuleRegistration *m = module_registrations; m->name; m++) {
		m->unregister_func();
	}
}
