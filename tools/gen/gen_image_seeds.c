/* Writes the fuzz seeds of the image and texture decoders into the folder
 * given as the argument (tests/fuzz/corpus): small valid files of each
 * format and variant.
 *   cc -O2 tools/gen/gen_image_seeds.c -ljpeg -lwebp -o /tmp/gen_image_seeds
 *   /tmp/gen_image_seeds tests/fuzz/corpus
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>
#include <webp/encode.h>

static const char *root;

static void write_file(const char *p_dir, const char *p_name, const void *p_data, size_t p_size) {
	char path[512];
	snprintf(path, sizeof(path), "%s/%s/%s", root, p_dir, p_name);
	FILE *f = fopen(path, "wb");
	if (!f) {
		perror(path);
		exit(1);
	}
	fwrite(p_data, 1, p_size, f);
	fclose(f);
}

static uint8_t buf[1 << 20];
static size_t len;

static void b8(int v) { buf[len++] = (uint8_t)v; }
static void b16(uint32_t v) { b8(v & 0xFF); b8((v >> 8) & 0xFF); }
static void b32(uint32_t v) { b16(v & 0xFFFF); b16(v >> 16); }

static void pattern(uint8_t *p, int w, int h, int c) {
	for (int y = 0; y < h; y++)
		for (int x = 0; x < w; x++)
			for (int k = 0; k < c; k++)
				p[(y * w + x) * c + k] = (uint8_t)(x * 16 + y * 8 + k * 64);
}

static void jpeg(const char *name, int w, int h, int comps, int progressive) {
	struct jpeg_compress_struct ci;
	struct jpeg_error_mgr err;
	unsigned char *out = NULL;
	unsigned long out_size = 0;
	uint8_t *px = malloc((size_t)w * h * comps);
	pattern(px, w, h, comps);
	ci.err = jpeg_std_error(&err);
	jpeg_create_compress(&ci);
	jpeg_mem_dest(&ci, &out, &out_size);
	ci.image_width = w;
	ci.image_height = h;
	ci.input_components = comps;
	ci.in_color_space = comps == 1 ? JCS_GRAYSCALE : JCS_RGB;
	jpeg_set_defaults(&ci);
	jpeg_set_quality(&ci, 75, TRUE);
	if (progressive)
		jpeg_simple_progression(&ci);
	jpeg_start_compress(&ci, TRUE);
	while (ci.next_scanline < ci.image_height) {
		JSAMPROW row = px + ci.next_scanline * w * comps;
		jpeg_write_scanlines(&ci, &row, 1);
	}
	jpeg_finish_compress(&ci);
	write_file("image_jpg", name, out, out_size);
	jpeg_destroy_compress(&ci);
	free(out);
	free(px);
}

static void webp(const char *name, int w, int h, int alpha, int lossless) {
	uint8_t *px = malloc((size_t)w * h * 4);
	uint8_t *out = NULL;
	size_t size;
	pattern(px, w, h, alpha ? 4 : 3);
	if (lossless)
		size = alpha ? WebPEncodeLosslessRGBA(px, w, h, w * 4, &out) : WebPEncodeLosslessRGB(px, w, h, w * 3, &out);
	else
		size = alpha ? WebPEncodeRGBA(px, w, h, w * 4, 50, &out) : WebPEncodeRGB(px, w, h, w * 3, 50, &out);
	write_file("image_webp", name, out, size);
	WebPFree(out);
	free(px);
}

static void tga_header(int type, int map_len, int w, int h, int depth, int desc) {
	len = 0;
	b8(0);
	b8(map_len ? 1 : 0);
	b8(type);
	b16(0);
	b16(map_len);
	b8(map_len ? 24 : 0);
	b16(0);
	b16(0);
	b16(w);
	b16(h);
	b8(depth);
	b8(desc);
}

static void dds_header(uint32_t flags, int w, int h, uint32_t pitch, int mips, uint32_t pf_flags, const char *fourcc, int bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
	len = 0;
	b32(0x20534444);
	b32(124);
	b32(flags);
	b32(h);
	b32(w);
	b32(pitch);
	b32(0);
	b32(mips);
	for (int i = 0; i < 11; i++)
		b32(0);
	b32(32);
	b32(pf_flags);
	b32(fourcc ? (uint32_t)fourcc[0] | (uint32_t)fourcc[1] << 8 | (uint32_t)fourcc[2] << 16 | (uint32_t)fourcc[3] << 24 : 0);
	b32(bits);
	b32(r);
	b32(g);
	b32(b);
	b32(a);
	for (int i = 0; i < 5; i++)
		b32(0);
}

static void pvr_header(int w, int h, int mips, uint32_t flags, uint32_t size) {
	len = 0;
	b32(52);
	b32(h);
	b32(w);
	b32(mips);
	b32(flags);
	b32(size);
	for (int i = 0; i < 5; i++)
		b32(0);
	b8('P');
	b8('V');
	b8('R');
	b8('!');
	b32(1);
}

int main(int argc, char **argv) {
	if (argc < 2) {
		fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
		return 2;
	}
	root = argv[1];

	jpeg("grey.jpg", 16, 8, 1, 0);
	jpeg("colour.jpg", 17, 9, 3, 0);
	jpeg("progressive.jpg", 24, 16, 3, 1);

	webp("lossy.webp", 16, 8, 0, 0);
	webp("lossy_alpha.webp", 9, 7, 1, 0);
	webp("lossless_alpha.webp", 8, 8, 1, 1);

	tga_header(2, 0, 2, 2, 24, 0);
	for (int i = 1; i <= 12; i++)
		b8(i);
	write_file("image_tga", "rgb24.tga", buf, len);
	tga_header(2, 0, 2, 1, 32, 0x30);
	for (int i = 1; i <= 8; i++)
		b8(i);
	write_file("image_tga", "rgba32_mirrored.tga", buf, len);
	tga_header(1, 2, 2, 2, 8, 0x20);
	b8(0); b8(0); b8(255); b8(255); b8(0); b8(0);
	b8(0); b8(1); b8(1); b8(0);
	write_file("image_tga", "mapped.tga", buf, len);
	tga_header(10, 0, 4, 2, 24, 0x20);
	b8(0x83); b8(1); b8(2); b8(3);
	b8(0x03); for (int i = 0; i < 12; i++) b8(i * 20);
	write_file("image_tga", "rle.tga", buf, len);
	tga_header(11, 0, 3, 1, 8, 0);
	b8(0x82); b8(7);
	write_file("image_tga", "rle_grey.tga", buf, len);

	{
		const char *flat = "#?RADIANCE\n# made by hand\nFORMAT=32-bit_rle_rgbe\nEXPOSURE=1.0\n\n-Y 2 +X 4\n";
		len = strlen(flat);
		memcpy(buf, flat, len);
		for (int i = 0; i < 8; i++) { b8(128); b8(64); b8(32); b8(129); }
		write_file("image_hdr", "flat.hdr", buf, len);
		const char *rle = "#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 16\n";
		len = strlen(rle);
		memcpy(buf, rle, len);
		for (int y = 0; y < 2; y++) {
			b8(2); b8(2); b8(0); b8(16);
			b8(144); b8(100);
			b8(8); for (int i = 0; i < 8; i++) b8(i * 10);
			b8(136); b8(5);
			b8(144); b8(50);
			b8(144); b8(130);
		}
		write_file("image_hdr", "rle.hdr", buf, len);
	}

	dds_header(0x81007, 8, 8, 32, 0, 0x4, "DXT1", 0, 0, 0, 0, 0);
	for (int i = 0; i < 32; i++) b8(i * 7);
	write_file("texture_dds", "dxt1.dds", buf, len);
	dds_header(0xA1007, 8, 4, 32, 4, 0x4, "DXT5", 0, 0, 0, 0, 0);
	for (int i = 0; i < 32 + 16 + 16 + 16; i++) b8(i);
	write_file("texture_dds", "dxt5_mipmaps.dds", buf, len);
	dds_header(0x21007, 2, 2, 0, 2, 0x41, NULL, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
	for (int i = 0; i < 20; i++) b8(i * 10);
	write_file("texture_dds", "bgra8_mipmaps.dds", buf, len);
	dds_header(0x1007, 2, 2, 0, 0, 0x41, NULL, 16, 0x7C00, 0x3E0, 0x1F, 0x8000);
	b16(0xFFFF); b16(0x7C00); b16(0x03E0); b16(0x001F);
	write_file("texture_dds", "bgr5a1.dds", buf, len);
	dds_header(0x1007, 3, 1, 0, 0, 0x40, NULL, 16, 0xF800, 0x7E0, 0x1F, 0);
	b16(0xF81F); b16(0x07E0); b16(0x1234);
	write_file("texture_dds", "bgr565.dds", buf, len);
	dds_header(0x1007, 2, 1, 0, 0, 0x41, NULL, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000);
	b32(0x7FFFFFFF); b32(0xC0000000);
	write_file("texture_dds", "bgr10a2.dds", buf, len);
	dds_header(0x1007, 2, 2, 0, 0, 0x0, NULL, 8, 0xFF, 0xFF, 0xFF, 0);
	b8(1); b8(2); b8(3); b8(4);
	write_file("texture_dds", "grey.dds", buf, len);
	dds_header(0x1007, 1, 1, 0, 0, 0x1, NULL, 16, 0xFF, 0xFF, 0xFF, 0xFF00);
	b16(0x80FF);
	write_file("texture_dds", "grey_alpha.dds", buf, len);

	pvr_header(8, 8, 0, 0x800D, 32);
	for (int i = 0; i < 32; i++) b8(i * 37);
	write_file("texture_pvr", "pvrtc4a.pvr", buf, len);
	pvr_header(16, 8, 0, 0x0C, 32);
	for (int i = 0; i < 32; i++) b8(i * 11 + 3);
	write_file("texture_pvr", "pvrtc2.pvr", buf, len);
	pvr_header(2, 2, 0, 0x10005, 16);
	for (int i = 0; i < 16; i++) b8(i * 16);
	write_file("texture_pvr", "rgba8_flipped.pvr", buf, len);
	pvr_header(16, 16, 1, 0x19, 128 + 32);
	for (int i = 0; i < 160; i++) b8(i ^ 0x5A);
	write_file("texture_pvr", "pvrtc4_mipmaps.pvr", buf, len);
	return 0;
}
