#ifndef TESTS_GL_TEST_CONTEXT_H
#define TESTS_GL_TEST_CONTEXT_H

// GL tests draw on an OpenGL 3.3 core context of their own, on the
// program's Xvfb server (Mesa's llvmpipe), and read the results back.
//
//   class MyGLTest : public GLTestFixture {};
//   TEST_F(MyGLTest, ClearsRed) {
//       glClearColor(1, 0, 0, 1);
//       glClear(GL_COLOR_BUFFER_BIT);
//       EXPECT_EQ(read_pixel(0, 0), GLPixel(255, 0, 0, 255));
//   }
//
// One context serves the whole program: it is made on the first test and
// kept current until exit. Each test starts with the default GL state that
// the fixture resets (framebuffer 0, no program, unit 0, no bound buffers
// or textures, blending, depth and scissor off, a bound empty vertex
// array, since a core context draws nothing without one).

#include "tests/support/xvfb_fixture.h"

#include <cstdint>
#include <ostream>

struct GLPixel {
	uint8_t r = 0, g = 0, b = 0, a = 0;

	GLPixel() {}
	GLPixel(uint8_t p_r, uint8_t p_g, uint8_t p_b, uint8_t p_a) :
			r(p_r), g(p_g), b(p_b), a(p_a) {}
	bool operator==(const GLPixel &p_other) const { return r == p_other.r && g == p_other.g && b == p_other.b && a == p_other.a; }
	// Every channel within p_tolerance steps of 255.
	bool near(const GLPixel &p_other, int p_tolerance = 1) const;
};

std::ostream &operator<<(std::ostream &p_stream, const GLPixel &p_pixel);

class GLTestFixture : public XvfbFixture {
protected:
	// Window size of the context's drawable, framebuffer 0.
	static constexpr int WINDOW_WIDTH = 256;
	static constexpr int WINDOW_HEIGHT = 256;

	void SetUp() override;
	void TearDown() override;

	// The pixel at (x, y) of the bound read framebuffer, y counted from
	// the bottom as GL does.
	static GLPixel read_pixel(int p_x, int p_y);
};

#endif // TESTS_GL_TEST_CONTEXT_H
