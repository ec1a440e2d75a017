#include "scene/resources/texture.h"

#include "core/class_db.h"
#include "core/os/file_access.h"

// StreamTexture and its ".stex" reader. The file comes from outside: every
// size and length in it is checked against what the file holds before
// anything is allocated or skipped.

StreamTexture::TextureFormatRequestCallback StreamTexture::request_3d_callback = nullptr;
StreamTexture::TextureFormatRequestCallback StreamTexture::request_srgb_callback = nullptr;
StreamTexture::TextureFormatRequestCallback StreamTexture::request_normal_callback = nullptr;

namespace {

// Closes the file on every way out of the reader.
struct FileCloser {
	FileAccess *f;
	~FileCloser() {
		f->close();
		memdelete(f);
	}
};

uint64_t _bytes_left(const FileAccess *p_file) {
	uint64_t len = p_file->get_len();
	uint64_t pos = p_file->get_position();
	return pos < len ? len - pos : 0;
}

// Reads exactly p_size bytes; false when the file holds fewer.
bool _read_exactly(FileAccess *p_file, int64_t p_size, PoolVector<uint8_t> &r_data) {
	if (p_size < 0 || p_size > INT32_MAX || uint64_t(p_size) > _bytes_left(p_file)) {
		return false;
	}
	if (r_data.resize(int(p_size)) != OK) {
		return false;
	}
	if (p_size == 0) {
		return true;
	}
	PoolVector<uint8_t>::Write w = r_data.write();
	return p_file->get_buffer(w.ptr(), int(p_size)) == int(p_size);
}

Ref<Image> _unpack_level(const PoolVector<uint8_t> &p_data, bool p_lossless) {
	Ref<Image> (*unpacker)(const PoolVector<uint8_t> &) = p_lossless ? Image::lossless_unpacker : Image::lossy_unpacker;
	if (!unpacker) {
		return Ref<Image>();
	}
	return unpacker(p_data);
}

Error _load_encoded(FileAccess *f, uint32_t p_data_format, int p_width, int p_height, int p_size_limit, Ref<Image> &image) {
	bool lossless = p_data_format & StreamTexture::DATA_BIT_PNG;
	int sw = p_width;
	int sh = p_height;

	uint32_t count = f->get_32();
	// No level to build from: refused before the image is touched.
	ERR_FAIL_COND_V(count == 0, ERR_FILE_CORRUPT);
	uint32_t len = f->get_32();
	while (count > 1 && p_size_limit > 0 && MAX(sw, sh) > p_size_limit) {
		ERR_FAIL_COND_V(len > _bytes_left(f), ERR_FILE_CORRUPT);
		f->seek(f->get_position() + len);
		len = f->get_32();
		sw = MAX(sw >> 1, 1);
		sh = MAX(sh >> 1, 1);
		count--;
	}

	Vector<Ref<Image>> levels;
	int64_t total = 0;
	int64_t chain_size = 0;
	for (uint32_t i = 0; i < count; i++) {
		if (i != 0) {
			len = f->get_32();
		}
		PoolVector<uint8_t> bytes;
		ERR_FAIL_COND_V(!_read_exactly(f, len, bytes), ERR_FILE_CORRUPT);
		Ref<Image> img = _unpack_level(bytes, lossless);
		ERR_FAIL_COND_V(img.is_null() || img->empty(), ERR_FILE_CORRUPT);
		if (i == 0) {
			chain_size = Image::get_image_data_size(sw, sh, img->get_format(), -1);
		}
		total += img->get_data().size();
		// More bytes than the mipmapped image can hold: no use decoding on.
		ERR_FAIL_COND_V(count > 1 && total > chain_size, ERR_FILE_CORRUPT);
		levels.push_back(img);
	}

	if (levels.size() == 1) {
		// Its own size and format stand, whatever the header said.
		image = levels[0];
		return OK;
	}

	ERR_FAIL_COND_V(total != chain_size, ERR_FILE_CORRUPT);
	PoolVector<uint8_t> data;
	ERR_FAIL_COND_V(data.resize(int(total)) != OK, ERR_FILE_CORRUPT);
	{
		PoolVector<uint8_t>::Write w = data.write();
		int ofs = 0;
		for (int i = 0; i < levels.size(); i++) {
			PoolVector<uint8_t> level = levels[i]->get_data();
			PoolVector<uint8_t>::Read r = level.read();
			memcpy(w.ptr() + ofs, r.ptr(), level.size());
			ofs += level.size();
		}
	}
	image->create(sw, sh, true, levels[0]->get_format(), data);
	ERR_FAIL_COND_V(image->empty(), ERR_FILE_CORRUPT);
	return OK;
}

Error _load_raw(FileAccess *f, uint32_t p_data_format, int p_width, int p_height, int p_size_limit, Ref<Image> &image) {
	Image::Format format = Image::Format(p_data_format & StreamTexture::DATA_FORMAT_MASK);

	if (!(p_data_format & StreamTexture::DATA_BIT_MIPMAPS)) {
		// The size limit does not apply to a single level.
		PoolVector<uint8_t> data;
		ERR_FAIL_COND_V(!_read_exactly(f, Image::get_image_data_size(p_width, p_height, format, 0), data), ERR_FILE_CORRUPT);
		image->create(p_width, p_height, false, format, data);
		ERR_FAIL_COND_V(image->empty(), ERR_FILE_CORRUPT);
		return OK;
	}

	int sw = p_width;
	int sh = p_height;
	int mipmaps = Image::get_image_required_mipmaps(p_width, p_height, format);
	int64_t total = Image::get_image_data_size(p_width, p_height, format, mipmaps);
	int dropped = 0;
	while (mipmaps - dropped > 1 && p_size_limit > 0 && MAX(sw, sh) > p_size_limit) {
		sw = MAX(sw >> 1, 1);
		sh = MAX(sh >> 1, 1);
		dropped++;
	}
	int64_t ofs = dropped ? Image::get_image_data_size(p_width, p_height, format, dropped - 1) : 0;
	if (total - ofs <= 0) {
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
	if (uint64_t(ofs) > _bytes_left(f)) {
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
	f->seek(f->get_position() + ofs);
	PoolVector<uint8_t> data;
	if (!_read_exactly(f, total - ofs, data)) {
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
	image->create(sw, sh, true, format, data);
	ERR_FAIL_COND_V(image->empty(), ERR_FILE_CORRUPT);
	return OK;
}

} // namespace

Error StreamTexture::_load_data(const String &p_path, int &r_width, int &r_height, int &r_flags, Ref<Image> &image, int p_size_limit) {
	ERR_FAIL_COND_V(image.is_null(), ERR_INVALID_PARAMETER);

	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	ERR_FAIL_COND_V(!f, ERR_CANT_OPEN);
	FileCloser closer{ f };

	uint8_t header[4] = {};
	f->get_buffer(header, 4);
	ERR_FAIL_COND_V(header[0] != 'Z' || header[1] != 'V' || header[2] != 'S' || header[3] != 'T', ERR_FILE_CORRUPT);

	uint32_t width = f->get_32();
	uint32_t height = f->get_32();
	uint32_t flags = f->get_32();
	uint32_t data_format = f->get_32();
	ERR_FAIL_COND_V(width < 1 || width > uint32_t(Image::MAX_WIDTH) || height < 1 || height > uint32_t(Image::MAX_HEIGHT), ERR_FILE_CORRUPT);
	ERR_FAIL_COND_V((data_format & DATA_FORMAT_MASK) >= uint32_t(Image::FORMAT_MAX), ERR_FILE_CORRUPT);
	r_width = int(width);
	r_height = int(height);
	r_flags = int(flags);

	if (!(data_format & DATA_BIT_STREAM)) {
		p_size_limit = 0;
	}
	if (data_format & (DATA_BIT_PNG | DATA_BIT_WEBP)) {
		return _load_encoded(f, data_format, r_width, r_height, p_size_limit, image);
	}
	return _load_raw(f, data_format, r_width, r_height, p_size_limit, image);
}

Error StreamTexture::load(const String &p_path) {
	int lw = 0;
	int lh = 0;
	int lflags = 0;
	Ref<Image> image;
	image.instance();
	Error err = _load_data(p_path, lw, lh, lflags, image);
	if (err != OK) {
		return err;
	}

	VisualServer::get_singleton()->texture_allocate(texture, image->get_width(), image->get_height(), image->get_format(), lflags);
	VisualServer::get_singleton()->texture_set_data(texture, image);

	// The logical size is the header's, whatever size the levels decoded to.
	width = lw;
	height = lh;
	flags = lflags;
	load_path = p_path;
	format = image->get_format();
	return OK;
}

void StreamTexture::reload_from_file() {
	String path = get_path();
	if (!path.is_resource_file()) {
		return;
	}
	path = ResourceLoader::import_remap(ResourceLoader::path_remap(path));
	if (!path.is_resource_file()) {
		return;
	}
	load(path);
}

void StreamTexture::set_flags(uint32_t p_flags) {
	flags = p_flags;
	VisualServer::get_singleton()->texture_set_flags(texture, flags);
}

Ref<Image> StreamTexture::get_data() const {
	return VisualServer::get_singleton()->texture_get_data(texture);
}

void StreamTexture::draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	if ((width | height) == 0) {
		return;
	}
	RID normal = p_normal_map.is_valid() ? p_normal_map->get_rid() : RID();
	VisualServer::get_singleton()->canvas_item_add_texture_rect(p_canvas_item, Rect2(p_pos, Size2(width, height)), texture, false, p_modulate, p_transpose, normal);
}

void StreamTexture::draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	if ((width | height) == 0) {
		return;
	}
	RID normal = p_normal_map.is_valid() ? p_normal_map->get_rid() : RID();
	VisualServer::get_singleton()->canvas_item_add_texture_rect(p_canvas_item, p_rect, texture, p_tile, p_modulate, p_transpose, normal);
}

void StreamTexture::draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map, bool p_clip_uv) const {
	if ((width | height) == 0) {
		return;
	}
	RID normal = p_normal_map.is_valid() ? p_normal_map->get_rid() : RID();
	VisualServer::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, p_rect, texture, p_src_rect, p_modulate, p_transpose, normal, p_clip_uv);
}

void StreamTexture::_requested_3d(void *p_ud) {
	StreamTexture *st = static_cast<StreamTexture *>(p_ud);
	Ref<StreamTexture> stex(st);
	ERR_FAIL_COND(!request_3d_callback);
	request_3d_callback(stex);
}

void StreamTexture::_requested_srgb(void *p_ud) {
	StreamTexture *st = static_cast<StreamTexture *>(p_ud);
	Ref<StreamTexture> stex(st);
	ERR_FAIL_COND(!request_srgb_callback);
	request_srgb_callback(stex);
}

void StreamTexture::_requested_normal(void *p_ud) {
	StreamTexture *st = static_cast<StreamTexture *>(p_ud);
	Ref<StreamTexture> stex(st);
	ERR_FAIL_COND(!request_normal_callback);
	request_normal_callback(stex);
}

void StreamTexture::_bind_methods() {
	ClassDB::bind_method(D_METHOD("load", "path"), &StreamTexture::load);
	ClassDB::bind_method(D_METHOD("get_load_path"), &StreamTexture::get_load_path);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "load_path", PROPERTY_HINT_FILE, "*.stex"), "load", "get_load_path");
}

StreamTexture::StreamTexture() {
	texture = VisualServer::get_singleton()->texture_create();
}

StreamTexture::~StreamTexture() {
	VisualServer::get_singleton()->free(texture);
}

// --- ResourceFormatLoaderStreamTexture ---

RES ResourceFormatLoaderStreamTexture::load(const String &p_path, const String &p_original_path, Error *r_error) {
	Ref<StreamTexture> st;
	st.instance();
	Error err = st->load(p_path);
	if (r_error) {
		*r_error = err;
	}
	if (err != OK) {
		return RES();
	}
	return st;
}

void ResourceFormatLoaderStreamTexture::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("stex");
}

bool ResourceFormatLoaderStreamTexture::handles_type(const String &p_type) const {
	return p_type == "StreamTexture";
}

String ResourceFormatLoaderStreamTexture::get_resource_type(const String &p_path) const {
	if (p_path.get_extension().to_lower() == "stex") {
		return "StreamTexture";
	}
	return "";
}
