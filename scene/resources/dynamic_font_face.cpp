// Sized faces: one FreeType face at one pixel size, the stream that reads it
// through FileAccess, and the glyph cache packed into LA8 pages.

#include "scene/resources/dynamic_font.h"

#include "core/os/file_access.h"
#include "scene/resources/texture.h"
#include "servers/visual_server.h"

#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

float DynamicFontAtSize::font_oversampling = 1.0;
size_t DynamicFontAtSize::max_page_bytes = size_t(32) << 20;

static const CharType REPLACEMENT_CHAR = 0xFFFD;
static const int MAX_PAGE_SIZE = 4096;

// --- FreeType stream over FileAccess ---

static unsigned long _ft_stream_io(FT_Stream p_stream, unsigned long p_offset, unsigned char *p_buffer, unsigned long p_count) {
	FileAccess *f = reinterpret_cast<FileAccess *>(p_stream->descriptor.pointer);
	// Never move the file past its end: a seek answers FreeType's error
	// (non-zero), a read answers 0 bytes.
	if (p_offset > p_stream->size) {
		return p_count == 0 ? 1 : 0;
	}
	if (f->get_position() != p_offset) {
		f->seek(p_offset);
	}
	if (p_count == 0) {
		return 0;
	}
	unsigned long available = p_stream->size - p_offset;
	unsigned long count = p_count < available ? p_count : available;
	if (count > 0x7FFFFFFFUL) {
		count = 0x7FFFFFFFUL;
	}
	return static_cast<unsigned long>(f->get_buffer(p_buffer, int(count)));
}

static void _ft_stream_close(FT_Stream p_stream) {
	FileAccess *f = reinterpret_cast<FileAccess *>(p_stream->descriptor.pointer);
	if (f) {
		f->close();
		memdelete(f);
	}
	p_stream->descriptor.pointer = nullptr;
}

// --- Loading ---

Error DynamicFontAtSize::_load() {
	FT_Library library = nullptr;
	int error = FT_Init_FreeType(&library);
	ERR_FAIL_COND_V(error != 0, ERR_CANT_CREATE);
	ft_library = library;

	FT_Open_Args args;
	memset(&args, 0, sizeof(args));
	if (source_data->font_ptr == nullptr && !source_data->font_path.empty()) {
		FileAccess *f = FileAccess::open(source_data->font_path, FileAccess::READ);
		if (!f) {
			FT_Done_FreeType(library);
			ft_library = nullptr;
		}
		ERR_FAIL_COND_V(!f, ERR_CANT_OPEN);
		memset(ft_stream, 0, sizeof(FT_StreamRec));
		ft_stream->base = nullptr;
		ft_stream->size = f->get_len();
		ft_stream->pos = 0;
		ft_stream->descriptor.pointer = f;
		ft_stream->read = _ft_stream_io;
		ft_stream->close = _ft_stream_close;
		args.flags = FT_OPEN_STREAM;
		args.stream = ft_stream;
	} else if (source_data->font_ptr == nullptr) {
		FT_Done_FreeType(library);
		ft_library = nullptr;
		ERR_EXPLAIN("DynamicFont uninitialized");
		ERR_FAIL_V(ERR_UNCONFIGURED);
	} else {
		args.flags = FT_OPEN_MEMORY;
		args.memory_base = source_data->font_ptr;
		args.memory_size = source_data->font_ptr_size;
	}

	FT_Face face = nullptr;
	error = FT_Open_Face(library, &args, 0, &face);
	if (error) {
		// A stream is closed by FreeType itself on failure.
		FT_Done_FreeType(library);
		ft_library = nullptr;
	}
	ERR_FAIL_COND_V(error, ERR_FILE_CANT_OPEN);
	ft_face = face;

	FT_Set_Pixel_Sizes(face, 0, FT_UInt(key.get_size() * oversampling));
	// 26.6 values; the shifts round toward minus infinity.
	ascent = (face->size->metrics.ascender >> 6) / oversampling;
	descent = (-face->size->metrics.descender >> 6) / oversampling;

	texture_flags = 0;
	if (key.get_use_mipmaps()) {
		texture_flags |= Texture::FLAG_MIPMAPS;
	}
	if (key.get_use_filter()) {
		texture_flags |= Texture::FLAG_FILTER;
	}
	loaded = true;
	return OK;
}

void DynamicFontAtSize::_drop_cache() {
	textures.clear();
	glyphs.clear();
	page_bytes = 0;
}

bool DynamicFontAtSize::update_oversampling() {
	MutexLock lock(mutex);
	if (oversampling == font_oversampling || !loaded) {
		return false;
	}
	FT_Done_FreeType(ft_library);
	ft_library = nullptr;
	ft_face = nullptr;
	_drop_cache();
	oversampling = font_oversampling;
	loaded = false;
	_load();
	return true;
}

void DynamicFontAtSize::set_texture_flags(uint32_t p_flags) {
	MutexLock lock(mutex);
	texture_flags = p_flags;
	for (int i = 0; i < textures.size(); i++) {
		Ref<ImageTexture> tex = textures[i].page_texture;
		if (tex.is_valid()) {
			tex->set_flags(p_flags);
		}
	}
}

// --- The glyph cache ---

void DynamicFontAtSize::_update_char(CharType p_char) {
	MutexLock lock(mutex);
	if (glyphs.has(p_char)) {
		return;
	}

	FT_ULong code = FT_ULong(uint32_t(p_char));
	if (FT_Get_Char_Index(ft_face, code) == 0) {
		glyphs[p_char] = Character();
		return;
	}

	int flags = FT_LOAD_DEFAULT;
	if (FT_HAS_COLOR(ft_face)) {
		flags = FT_LOAD_COLOR;
	} else {
		switch (source_data->hinting) {
			case DynamicFontData::HINTING_NONE:
				flags |= FT_LOAD_NO_HINTING;
				break;
			case DynamicFontData::HINTING_LIGHT:
				flags |= FT_LOAD_TARGET_LIGHT;
				break;
			default:
				flags |= FT_LOAD_TARGET_NORMAL;
		}
		if (source_data->force_autohinter) {
			flags |= FT_LOAD_FORCE_AUTOHINT;
		}
	}

	// A failure below leaves an empty record, so it is reported once and
	// the character then falls back like a missing one.
	if (FT_Load_Char(ft_face, code, flags) || FT_Render_Glyph(ft_face->glyph, FT_RENDER_MODE_NORMAL) || !_render_into_page(p_char)) {
		glyphs[p_char] = Character();
	}
}

// The coverage byte of pixel j of a bitmap row.
static uint8_t _coverage(const FT_Bitmap &p_bitmap, const uint8_t *p_row, int p_j) {
	switch (p_bitmap.pixel_mode) {
		case FT_PIXEL_MODE_MONO:
			return (p_row[p_j >> 3] & (1 << (7 - (p_j & 7)))) ? 255 : 0;
		case FT_PIXEL_MODE_GRAY:
			return p_row[p_j];
		default: // FT_PIXEL_MODE_BGRA: the shape is in the alpha
			return p_row[p_j * 4 + 3];
	}
}

bool DynamicFontAtSize::_render_into_page(CharType p_char) {
	const FT_GlyphSlot slot = ft_face->glyph;
	const FT_Bitmap &bitmap = slot->bitmap;
	int w = int(bitmap.width);
	int h = int(bitmap.rows);
	int margin = int(glyph_margin);
	int mw = w + margin * 2;
	int mh = h + margin * 2;
	if (mw > MAX_PAGE_SIZE) {
		ERR_PRINT("Condition ' mw > 4096 ' is true.");
		return false;
	}
	if (mh > MAX_PAGE_SIZE) {
		ERR_PRINT("Condition ' mh > 4096 ' is true.");
		return false;
	}
	if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_BGRA) {
		ERR_EXPLAIN("Font uses unsupported pixel format: " + itos(bitmap.pixel_mode));
		ERR_PRINT("Method/Function Failed.");
		return false;
	}

	int tex_index = -1;
	int tex_x = 0;
	int tex_y = 0;
	_find_place(mw, mh, tex_index, tex_x, tex_y);
	if (tex_index == -1) {
		tex_index = _add_page(mw, mh);
		if (tex_index == -1) {
			return false;
		}
	}

	CharTexture &tex = textures[tex_index];
	{
		PoolVector<uint8_t>::Write wr = tex.imgdata.write();
		int size = tex.imgdata.size();
		// Rows are pitch bytes apart, upward when the pitch is negative.
		const uint8_t *origin = bitmap.pitch < 0 ? bitmap.buffer - (h - 1) * bitmap.pitch : bitmap.buffer;
		for (int i = 0; i < h; i++) {
			const uint8_t *row = origin + i * bitmap.pitch;
			for (int j = 0; j < w; j++) {
				int ofs = ((tex_y + margin + i) * tex.page_size + tex_x + margin + j) * 2;
				if (ofs >= size) {
					ERR_PRINT("Condition ' ofs >= tex.imgdata.size() ' is true.");
					return false;
				}
				wr[ofs] = 255;
				wr[ofs + 1] = _coverage(bitmap, row, j);
			}
		}
	}

	// Every glyph sends its whole page again.
	Ref<Image> img = memnew(Image(tex.page_size, tex.page_size, false, Image::FORMAT_LA8, tex.imgdata));
	if (tex.page_texture.is_null()) {
		tex.page_texture.instance();
		tex.page_texture->create_from_image(img, texture_flags | Texture::FLAG_VIDEO_SURFACE);
	} else {
		tex.page_texture->set_data(img);
	}

	for (int k = tex_x; k < tex_x + mw; k++) {
		tex.skyline[k] = tex_y + mh;
	}

	Character chr;
	chr.has_glyph = true;
	chr.texture_idx = tex_index;
	chr.uv_rect = Rect2(tex_x + margin, tex_y + margin, w, h);
	chr.rect.position = chr.uv_rect.position / oversampling;
	chr.rect.size = chr.uv_rect.size / oversampling;
	chr.align_x = slot->bitmap_left / oversampling;
	chr.align_y = ascent - slot->bitmap_top / oversampling;
	chr.advance = (slot->advance.x >> 6) / oversampling;
	glyphs[p_char] = chr;
	return true;
}

// The lowest skyline spot of mw columns in the first page that has room.
void DynamicFontAtSize::_find_place(int p_mw, int p_mh, int &r_index, int &r_x, int &r_y) const {
	std::vector<int> window;
	for (int i = 0; i < textures.size(); i++) {
		const CharTexture &ct = textures[i];
		if (ct.page_size < p_mh || ct.page_size <= p_mw) {
			continue;
		}
		int best_y = INT32_MAX;
		int best_x = 0;
		// The highest skyline under each window of mw columns, kept by a
		// queue of falling heights: linear in the page width.
		const int *sky = ct.skyline.ptr();
		int last = ct.page_size - p_mw; // windows start at 0 .. last - 1
		window.resize(ct.page_size);
		int head = 0;
		int tail = 0;
		for (int k = 0; k < last - 1 + p_mw; k++) {
			while (tail > head && sky[window[tail - 1]] <= sky[k]) {
				tail--;
			}
			window[tail++] = k;
			int x = k - p_mw + 1;
			if (x < 0) {
				continue;
			}
			if (window[head] < x) {
				head++;
			}
			int y = sky[window[head]];
			if (y < best_y) {
				best_y = y;
				best_x = x;
			}
		}
		if (best_y != INT32_MAX && best_y + p_mh <= ct.page_size) {
			r_index = i;
			r_x = best_x;
			r_y = best_y;
			return;
		}
	}
}

int DynamicFontAtSize::_add_page(int p_mw, int p_mh) {
	int texsize = MAX(key.get_size() * 8, 256);
	texsize = MAX(texsize, MAX(p_mw, p_mh));
	texsize = MIN(int(next_power_of_2(texsize)), MAX_PAGE_SIZE);
	size_t bytes = size_t(texsize) * texsize * 2;

	// Past the bound the whole cache goes, as a change of oversampling
	// would drop it; the fonts using this face are told to redraw.
	if (!textures.empty() && page_bytes + bytes > max_page_bytes) {
		_drop_cache();
		cache_dropped = true;
	}

	CharTexture tex;
	tex.page_size = texsize;
	tex.imgdata.resize(texsize * texsize * 2);
	if (texsize * texsize * 2 > tex.imgdata.size()) {
		ERR_PRINT("Condition ' texsize * texsize * 2 > tex.imgdata.size() ' is true.");
		return -1;
	}
	{
		PoolVector<uint8_t>::Write wr = tex.imgdata.write();
		memset(wr.ptr(), 0, bytes);
	}
	tex.skyline.resize(texsize);
	for (int i = 0; i < texsize; i++) {
		tex.skyline[i] = 0;
	}
	textures.push_back(tex);
	page_bytes += bytes;
	return textures.size() - 1;
}

bool DynamicFontAtSize::_fetch(CharType p_char, Character &r_char, RID *r_page) const {
	MutexLock lock(mutex);
	const_cast<DynamicFontAtSize *>(this)->_update_char(p_char);
	const Character *c = glyphs.getptr(p_char);
	if (!c) {
		return false;
	}
	r_char = *c;
	if (r_page && c->texture_idx >= 0 && c->texture_idx < textures.size() && textures[c->texture_idx].page_texture.is_valid()) {
		*r_page = textures[c->texture_idx].page_texture->get_rid();
	}
	return true;
}

// --- Measuring and drawing ---

float DynamicFontAtSize::get_height() const {
	return ascent + descent;
}

float DynamicFontAtSize::get_ascent() const {
	return ascent;
}

float DynamicFontAtSize::get_descent() const {
	return descent;
}

float DynamicFontAtSize::_kerning(CharType p_char, CharType p_next, const Vector<Ref<DynamicFontAtSize>> &p_fallbacks) const {
	if (p_next == 0) {
		return 0;
	}
	FT_Pos kx = _face_kerning(p_char, p_next);
	for (int i = 0; kx == 0 && i < p_fallbacks.size(); i++) {
		if (p_fallbacks[i]->loaded) {
			kx = p_fallbacks[i]->_face_kerning(p_char, p_next);
		}
	}
	return (kx >> 6) / oversampling;
}

long DynamicFontAtSize::_face_kerning(CharType p_char, CharType p_next) const {
	MutexLock lock(mutex);
	if (!loaded) {
		return 0;
	}
	FT_Vector delta;
	delta.x = 0;
	FT_UInt a = FT_Get_Char_Index(ft_face, FT_ULong(uint32_t(p_char)));
	FT_UInt b = FT_Get_Char_Index(ft_face, FT_ULong(uint32_t(p_next)));
	if (FT_Get_Kerning(ft_face, a, b, FT_KERNING_DEFAULT, &delta)) {
		return 0;
	}
	return delta.x;
}

// Runs when a measure or draw is done and no face lock is held any more.
struct DynamicFontAtSize::DropNotice {
	const DynamicFontAtSize *face;
	const Vector<Ref<DynamicFontAtSize>> &fallbacks;

	~DropNotice() {
		if (face->cache_dropped.exchange(false)) {
			DynamicFont::face_cache_dropped(face);
		}
		for (int i = 0; i < fallbacks.size(); i++) {
			if (fallbacks[i]->cache_dropped.exchange(false)) {
				DynamicFont::face_cache_dropped(fallbacks[i].ptr());
			}
		}
	}
};

Size2 DynamicFontAtSize::get_char_size(CharType p_char, CharType p_next, const Vector<Ref<DynamicFontAtSize>> &p_fallbacks) const {
	if (!loaded) {
		return Size2(1, 1);
	}
	DropNotice notice{ this, p_fallbacks };

	Character c;
	if (!_fetch(p_char, c, nullptr)) {
		ERR_PRINT("Condition ' !c ' is true. returned: Size2()");
		return Size2();
	}

	// The line's height, whichever face has the glyph.
	Size2 ret(0, get_height());
	if (c.has_glyph) {
		ret.x = c.advance;
	} else {
		bool found = false;
		for (int i = 0; i < p_fallbacks.size() && !found; i++) {
			const DynamicFontAtSize *fb = p_fallbacks[i].ptr();
			if (!fb->loaded) {
				continue;
			}
			Character ch;
			if (!fb->_fetch(p_char, ch, nullptr)) {
				ERR_PRINT("Condition ' !ch ' is true. Continuing..:");
				continue;
			}
			if (ch.has_glyph) {
				ret.x = ch.advance;
				found = true;
			}
		}
		if (!found) {
			Character r;
			if (!_fetch(REPLACEMENT_CHAR, r, nullptr)) {
				ERR_PRINT("Condition ' !c ' is true. returned: Size2()");
				return Size2();
			}
			ret.x = r.has_glyph ? r.advance : 0;
		}
	}
	ret.x += _kerning(p_char, p_next, p_fallbacks);
	return ret;
}

void DynamicFontAtSize::_draw_record(RID p_canvas_item, const Point2 &p_pos, const Character &p_char, RID p_page, const Color &p_modulate) const {
	if (p_char.texture_idx == -1 || !p_page.is_valid()) {
		return;
	}
	// Under this face's lock like its page uploads, so the threads that
	// share a face reach the visual server one at a time.
	MutexLock lock(mutex);
	// Always this face's ascent, also for a glyph from a fallback.
	Point2 cpos = p_pos;
	cpos.x += p_char.align_x;
	cpos.y -= ascent;
	cpos.y += p_char.align_y;
	VisualServer::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, Rect2(cpos, p_char.rect.size), p_page, p_char.uv_rect, p_modulate, false, RID(), false);
}

float DynamicFontAtSize::draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next, const Color &p_modulate, const Vector<Ref<DynamicFontAtSize>> &p_fallbacks) const {
	if (!loaded) {
		return 0;
	}
	DropNotice notice{ this, p_fallbacks };

	Character c;
	RID page;
	if (!_fetch(p_char, c, &page)) {
		return 0;
	}

	float advance = 0;
	if (c.has_glyph) {
		if (c.texture_idx < -1 || (c.texture_idx >= 0 && !page.is_valid())) {
			ERR_PRINT("Condition ' c->texture_idx < -1 || c->texture_idx >= textures.size() ' is true. returned: 0");
			return 0;
		}
		_draw_record(p_canvas_item, p_pos, c, page, p_modulate);
		advance = c.advance;
	} else {
		bool found = false;
		for (int i = 0; i < p_fallbacks.size() && !found; i++) {
			const DynamicFontAtSize *fb = p_fallbacks[i].ptr();
			if (!fb->loaded) {
				continue;
			}
			Character ch;
			RID fb_page;
			if (!fb->_fetch(p_char, ch, &fb_page)) {
				ERR_PRINT("Condition ' !ch ' is true. Continuing..:");
				continue;
			}
			if (!ch.has_glyph) {
				continue;
			}
			if (ch.texture_idx < -1 || (ch.texture_idx >= 0 && !fb_page.is_valid())) {
				ERR_PRINT("Condition ' ch->texture_idx < -1 || ch->texture_idx >= fb->textures.size() ' is true. returned: 0");
				return 0;
			}
			_draw_record(p_canvas_item, p_pos, ch, fb_page, p_modulate);
			advance = ch.advance;
			found = true;
		}
		if (!found) {
			Character r;
			RID r_page;
			if (!_fetch(REPLACEMENT_CHAR, r, &r_page)) {
				return 0;
			}
			if (r.has_glyph) {
				_draw_record(p_canvas_item, p_pos, r, r_page, p_modulate);
				advance = r.advance;
			}
		}
	}
	return advance + _kerning(p_char, p_next, p_fallbacks);
}

// --- Views, lock and lifetime ---

bool DynamicFontAtSize::get_glyph(CharType p_char, Character &r_char) const {
	MutexLock lock(mutex);
	const Character *c = glyphs.getptr(p_char);
	if (!c) {
		return false;
	}
	r_char = *c;
	return true;
}

DynamicFontAtSize::DynamicFontAtSize() :
		oversampling(font_oversampling) {
	ft_stream = memnew(FT_StreamRec);
	memset(ft_stream, 0, sizeof(FT_StreamRec));
	mutex = Mutex::create(true);
}

DynamicFontAtSize::~DynamicFontAtSize() {
	if (ft_library) {
		// Also closes the file through the stream's close callback.
		FT_Done_FreeType(ft_library);
	}
	memdelete(ft_stream);
	if (source_data.is_valid()) {
		Map<DynamicFontData::CacheID, DynamicFontAtSize *>::Element *E = source_data->sized_faces.find(key);
		if (E && E->get() == this) {
			source_data->sized_faces.erase(E);
		}
	}
	source_data.unref();
	if (mutex) {
		memdelete(mutex);
	}
}
