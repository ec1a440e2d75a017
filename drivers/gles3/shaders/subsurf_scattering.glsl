// Placeholder: the tables and stages of this screen pass land with the
// 3D post-processing.

[vertex]
layout(location = 0) in highp vec4 vertex_attrib;

void main() {
	gl_Position = vertex_attrib;
}

[fragment]
layout(location = 0) out highp vec4 frag_color;

void main() {
	frag_color = vec4(0.0);
}
