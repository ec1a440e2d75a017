// Hand-written theme files: the bytes are loaded as "/fuzz/file.theme" from
// the in-memory file system. The files they name resolve to a texture and a
// style box kept in the resource cache, to the input itself (a cycle the
// resource loader refuses) or to nothing; "default" reads a small installed
// default theme.

#include "fuzz_common.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "scene/resources/theme.h"

#include <cstdlib>

namespace {

// A texture without a server object: the loader only reads its size.
class FuzzTexture : public Texture {
	ZVCLASS(FuzzTexture, Texture);

public:
	RID get_rid() const override { return RID(); }
	int get_width() const override { return 16; }
	int get_height() const override { return 8; }
	bool has_alpha() const override { return false; }
	void set_flags(uint32_t p_flags) override {}
	uint32_t get_flags() const override { return 0; }
};

ResourceFormatLoaderTheme *loader = nullptr;

void init_theme_fuzz() {
	if (loader) {
		return;
	}
	fuzz_init_settings();
	ClassDB::register_virtual_class<Texture>();
	ClassDB::register_virtual_class<Font>();
	ClassDB::register_virtual_class<StyleBox>();
	ClassDB::register_class<StyleBoxEmpty>();
	ClassDB::register_class<StyleBoxTexture>();
	ClassDB::register_class<StyleBoxFlat>();
	ClassDB::register_class<Theme>();
	// Kept for the process: the table only points at it.
	loader = new ResourceFormatLoaderTheme;
	ResourceLoader::add_resource_format_loader(loader);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	init_theme_fuzz();
	// Made for each input and gone before it returns, so nothing outlives
	// the core when the replay driver stops it.
	Ref<Texture> texture = memnew(FuzzTexture);
	texture->set_path("/fuzz/a.png");
	Ref<StyleBox> style = memnew(StyleBoxFlat);
	style->set_path("/fuzz/box.stylebox");
	Ref<Theme> base;
	base.instance();
	base->set_stylebox("normal", "Button", style);
	base->set_icon("icon", "Button", texture);
	base->set_color("font_color", "Button", Color(1, 1, 1));
	base->set_constant("hseparation", "Button", 2);
	Theme::set_default(base);

	Error err = OK;
	RES theme = loader->load(fuzz_register_file("/fuzz/file.theme", p_data, p_size), "", &err);
	if (theme.is_valid() != (err == OK)) {
		abort();
	}
	theme.unref();
	Theme::set_default(Ref<Theme>());
	return 0;
}
