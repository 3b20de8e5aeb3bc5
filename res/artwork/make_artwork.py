#!/usr/bin/env python3
"""Draws the installer window's images (packet 0's install_res folder): backgrounds, caption and
install buttons, browse button, step tips, check marks, the panel frame and the progress bar parts.
Everything is drawn here from shapes and text; nothing is taken from elsewhere. The pictures the
skins draw are drawn a second time at twice the size into OUTDIR/2x, for displays of 144 DPI and
more (the window takes "2x\\NNN.png" in place of "NNN.png" there).
Usage: make_artwork.py OUTDIR"""
import os
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

FONT_PATHS = ["/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"]
SS = 4  # supersampling factor for smooth edges
UNIT = 1  # output pixels per layout pixel: 1, or 2 for the 2x set


def u(v):
    """A length of the 96 DPI layout in output pixels."""
    return v * UNIT

# The palette: deep and bright blue, sky tints, navy text, one warm accent for the main action.
NAVY = (22, 43, 91)
BLUE_DEEP = (20, 82, 196)
BLUE = (36, 120, 232)
BLUE_LIGHT = (92, 166, 255)
SKY = (232, 242, 255)
WHITE = (255, 255, 255)
ORANGE = (255, 140, 40)
ORANGE_DEEP = (243, 106, 22)
GREY_TEXT = (102, 102, 102)


def font(size):
    for path in FONT_PATHS:
        if os.path.exists(path):
            return ImageFont.truetype(path, size)
    sys.exit("make_artwork.py: no CJK font found (Debian package fonts-wqy-microhei)")


def lerp(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def vertical_gradient(size, top, bottom):
    w, h = size
    img = Image.new("RGBA", size)
    d = ImageDraw.Draw(img)
    for y in range(h):
        d.line([(0, y), (w, y)], fill=lerp(top, bottom, y / max(h - 1, 1)) + (255,))
    return img


def big(size):
    return Image.new("RGBA", (size[0] * SS, size[1] * SS), (0, 0, 0, 0))


def small(img):
    """A supersampled picture brought down to output pixels."""
    return img.resize((img.width * UNIT // SS, img.height * UNIT // SS), Image.LANCZOS)


def cloud(d, cx, cy, r, fill):
    """A cloud of three circles on a flat base, centred on (cx, cy), r the main radius."""
    d.ellipse([cx - 1.55 * r, cy - 0.35 * r, cx - 0.35 * r, cy + 0.85 * r], fill=fill)
    d.ellipse([cx - 0.85 * r, cy - 1.0 * r, cx + 0.55 * r, cy + 0.45 * r], fill=fill)
    d.ellipse([cx + 0.15 * r, cy - 0.55 * r, cx + 1.45 * r, cy + 0.75 * r], fill=fill)
    d.rounded_rectangle([cx - 0.95 * r, cy + 0.05 * r, cx + 0.95 * r, cy + 0.85 * r], radius=0.3 * r, fill=fill)


def sky_band(w, h):
    """The blue sky with soft light circles and a wave into the white lower band."""
    img = vertical_gradient((u(w), u(h)), BLUE_DEEP, BLUE_LIGHT)
    glow = big((w, h))
    g = ImageDraw.Draw(glow)
    for cx, cy, r, a in [(640, 40, 190, 34), (90, 250, 150, 24), (420, -60, 170, 26), (730, 260, 120, 20)]:
        g.ellipse([(cx - r) * SS, (cy - r) * SS, (cx + r) * SS, (cy + r) * SS], fill=(255, 255, 255, a))
    img.alpha_composite(small(glow))
    return img


def white_wave(img, top):
    """Covers everything below a gentle wave starting near y=top with white (the body colour)."""
    w, h = img.width // UNIT, img.height // UNIT
    layer = big((w, h))
    d = ImageDraw.Draw(layer)
    import math
    pts = [(0, h * SS)]
    for x in range(0, w + 1, 5):
        y = top + 10 * math.sin(x / w * math.pi * 1.6 + 0.4)
        pts.append((x * SS, y * SS))
    pts.append((w * SS, h * SS))
    # A pale second wave behind the white one gives depth.
    pts2 = [(0, h * SS)] + [(x * SS, (top - 14 + 12 * math.sin(x / w * math.pi * 2.2 + 1.8)) * SS)
                             for x in range(0, w + 1, 5)] + [(w * SS, h * SS)]
    d.polygon(pts2, fill=(255, 255, 255, 70))
    d.polygon(pts, fill=WHITE + (255,))
    img.alpha_composite(small(layer))


def wordmark(img, x, y, subtitle):
    d = ImageDraw.Draw(img)
    d.text((u(x), u(y)), "Sorbix", font=font(u(46)), fill=WHITE)
    d.text((u(x + 2), u(y + 62)), subtitle, font=font(u(17)), fill=(226, 238, 255))


def hero_cloud(img, cx, cy, r):
    """The product's sign: a white cloud with a blue upward arrow, a soft shadow under it."""
    layer = big((img.width // UNIT, img.height // UNIT))
    d = ImageDraw.Draw(layer)
    cloud(d, (cx + 4) * SS, (cy + 10) * SS, r * SS, (8, 40, 110, 70))
    layer = layer.filter(ImageFilter.GaussianBlur(8 * SS))
    d = ImageDraw.Draw(layer)
    cloud(d, cx * SS, cy * SS, r * SS, WHITE + (255,))
    # Arrow up into the cloud: storing in the cloud.
    s = SS
    aw = r * 0.22
    d.rectangle([(cx - aw / 2) * s, (cy - 0.05 * r) * s, (cx + aw / 2) * s, (cy + 0.55 * r) * s], fill=BLUE + (255,))
    d.polygon([((cx - aw * 1.5) * s, (cy - 0.02 * r) * s), ((cx + aw * 1.5) * s, (cy - 0.02 * r) * s),
               (cx * s, (cy - 0.55 * r) * s)], fill=BLUE + (255,))
    img.alpha_composite(small(layer))


def header_background(path):
    w, h = 750, 400
    img = sky_band(w, h)
    hero_cloud(img, 130, 185, 62)
    wordmark(img, 258, 120, "安全可靠的云端存储，文件随时随地同步")
    d = ImageDraw.Draw(img)
    # Three small promises under the slogan.
    fx = 260
    for label in ["多端同步", "加密保护", "极速传输"]:
        d.ellipse([u(fx), u(226), u(fx + 8), u(234)], fill=(255, 255, 255, 230))
        d.text((u(fx + 14), u(220)), label, font=font(u(14)), fill=WHITE)
        fx += 110
    white_wave(img, 318)
    img.convert("RGB").save(path)


def install_background(path):
    w, h = 750, 400
    img = sky_band(w, h)
    d = ImageDraw.Draw(img)
    d.text((u(60), u(96)), "正在为您安装 Sorbix", font=font(u(32)), fill=WHITE)
    d.text((u(62), u(146)), "只需片刻，安装完成后将自动启动", font=font(u(16)), fill=(226, 238, 255))
    # Three feature cards: a rounded translucent tile with an icon and two lines of text.
    cards = [("多端同步", "电脑、手机、网页\n内容实时一致"), ("加密保护", "传输与存储全程加密\n隐私安心无忧"),
             ("极速传输", "智能分块与断点续传\n大文件也很轻松")]
    for i, (title, text) in enumerate(cards):
        x0, y0 = 60 + i * 215, 196
        layer = big((w, h))
        ld = ImageDraw.Draw(layer)
        ld.rounded_rectangle([x0 * SS, y0 * SS, (x0 + 195) * SS, (y0 + 96) * SS], radius=12 * SS,
                             fill=(255, 255, 255, 46), outline=(255, 255, 255, 90), width=SS)
        icx, icy = x0 + 30, y0 + 32
        ld.ellipse([(icx - 16) * SS, (icy - 16) * SS, (icx + 16) * SS, (icy + 16) * SS], fill=WHITE + (255,))
        if i == 0:  # two arrows in a circle: sync
            ld.arc([(icx - 9) * SS, (icy - 9) * SS, (icx + 9) * SS, (icy + 9) * SS], 200, 340, fill=BLUE + (255,),
                   width=3 * SS)
            ld.arc([(icx - 9) * SS, (icy - 9) * SS, (icx + 9) * SS, (icy + 9) * SS], 20, 160, fill=BLUE + (255,),
                   width=3 * SS)
            ld.polygon([((icx + 9) * SS, (icy - 7) * SS), ((icx + 13) * SS, (icy + 1) * SS),
                        ((icx + 4) * SS, (icy - 1) * SS)], fill=BLUE + (255,))
            ld.polygon([((icx - 9) * SS, (icy + 7) * SS), ((icx - 13) * SS, (icy - 1) * SS),
                        ((icx - 4) * SS, (icy + 1) * SS)], fill=BLUE + (255,))
        elif i == 1:  # a padlock
            ld.rounded_rectangle([(icx - 8) * SS, (icy - 2) * SS, (icx + 8) * SS, (icy + 10) * SS], radius=2 * SS,
                                 fill=BLUE + (255,))
            ld.arc([(icx - 6) * SS, (icy - 11) * SS, (icx + 6) * SS, (icy + 3) * SS], 180, 360, fill=BLUE + (255,),
                   width=3 * SS)
        else:  # a lightning bolt
            ld.polygon([((icx + 3) * SS, (icy - 12) * SS), ((icx - 7) * SS, (icy + 2) * SS),
                        ((icx - 1) * SS, (icy + 2) * SS), ((icx - 3) * SS, (icy + 12) * SS),
                        ((icx + 7) * SS, (icy - 2) * SS), ((icx + 1) * SS, (icy - 2) * SS)], fill=BLUE + (255,))
        img.alpha_composite(small(layer))
        d.text((u(x0 + 56), u(y0 + 20)), title, font=font(u(16)), fill=WHITE)
        d.multiline_text((u(x0 + 18), u(y0 + 56)), text, font=font(u(12)), fill=(230, 240, 255), spacing=u(4))
    white_wave(img, 336)
    img.convert("RGB").save(path)


def strip(width, height, states, draw_state):
    """A horizontal strip of len(states) sub-images, each drawn supersampled by draw_state."""
    out = Image.new("RGBA", (u(width) * len(states), u(height)), (0, 0, 0, 0))
    for i, state in enumerate(states):
        cell = big((width, height))
        draw_state(ImageDraw.Draw(cell), state, cell)
        out.alpha_composite(small(cell), (i * u(width), 0))
    return out


STATES = ["normal", "hover", "pressed", "disabled"]


def caption_buttons(min_path, close_path):
    h = 24

    def backdrop(d, state, w, hover_fill):
        if state == "hover":
            d.rectangle([0, 0, w * SS, h * SS], fill=hover_fill)
        elif state == "pressed":
            d.rectangle([0, 0, w * SS, h * SS], fill=(hover_fill[0] * 4 // 5, hover_fill[1] * 4 // 5,
                                                      hover_fill[2] * 4 // 5, hover_fill[3]))

    def glyph_colour(state):
        return (255, 255, 255, 110) if state == "disabled" else (255, 255, 255, 255)

    def minimise(d, state, cell):
        backdrop(d, state, 28, (255, 255, 255, 60))
        d.rectangle([9 * SS, 12 * SS, 19 * SS, 13.5 * SS], fill=glyph_colour(state))

    def close(d, state, cell):
        backdrop(d, state, 39, (232, 70, 74, 255))
        c = glyph_colour(state)
        d.line([(15 * SS, 7 * SS), (25 * SS, 17 * SS)], fill=c, width=int(1.6 * SS))
        d.line([(25 * SS, 7 * SS), (15 * SS, 17 * SS)], fill=c, width=int(1.6 * SS))

    strip(28, h, STATES, minimise).save(min_path)
    strip(39, h, STATES, close).save(close_path)


def install_button(path):
    w, h = 140, 40

    def draw(d, state, cell):
        top, bottom = {"normal": (ORANGE, ORANGE_DEEP), "hover": ((255, 160, 70), (248, 122, 36)),
                       "pressed": ((232, 110, 20), (214, 92, 12)),
                       "disabled": ((214, 218, 224), (200, 205, 212))}[state]
        grad = vertical_gradient((w * SS, h * SS), top, bottom)
        mask = Image.new("L", grad.size, 0)
        ImageDraw.Draw(mask).rounded_rectangle([SS, SS, (w - 1) * SS, (h - 1) * SS], radius=7 * SS, fill=255)
        cell.paste(grad, (0, 0), mask)
        label = "立即安装"
        f = font(17 * SS)
        box = d.textbbox((0, 0), label, font=f)
        tx = (w * SS - (box[2] - box[0])) / 2 - box[0]
        ty = (h * SS - (box[3] - box[1])) / 2 - box[1] + (SS if state == "pressed" else 0)
        d.text((tx, ty), label, font=f, fill=(255, 255, 255, 255) if state != "disabled" else (150, 156, 166, 255))

    strip(w, h, STATES, draw).save(path)


def browse_button(path):
    w, h = 33, 24

    def draw(d, state, cell):
        fill, border = {"normal": ((248, 250, 253), (176, 194, 220)), "hover": ((234, 243, 255), BLUE),
                        "pressed": ((214, 230, 252), BLUE_DEEP), "disabled": ((244, 245, 247), (214, 218, 224))}[state]
        d.rounded_rectangle([0, 0, (w - 1) * SS, (h - 1) * SS], radius=3 * SS, fill=fill + (255,),
                            outline=border + (255,), width=SS)
        c = (190, 196, 204, 255) if state == "disabled" else (244, 176, 58, 255)
        # A folder: tab and body.
        d.rounded_rectangle([9 * SS, 7 * SS, 16 * SS, 11 * SS], radius=SS, fill=c)
        d.rounded_rectangle([9 * SS, 9 * SS, 24 * SS, 18 * SS], radius=1.5 * SS, fill=c)

    strip(w, h, STATES, draw).save(path)


def setup_icon(path):
    n = 48
    img = big((n, n))
    d = ImageDraw.Draw(img)
    grad = vertical_gradient((n * SS, n * SS), BLUE_LIGHT, BLUE_DEEP)
    mask = Image.new("L", grad.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle([SS, SS, (n - 1) * SS, (n - 1) * SS], radius=11 * SS, fill=255)
    img.paste(grad, (0, 0), mask)
    cloud(d, 24 * SS, 25 * SS, 10 * SS, WHITE + (255,))
    d.rectangle([22.5 * SS, 23 * SS, 25.5 * SS, 32 * SS], fill=BLUE + (255,))
    d.polygon([(19 * SS, 24 * SS), (29 * SS, 24 * SS), (24 * SS, 18 * SS)], fill=BLUE + (255,))
    small(img).save(path)


def triangle(path):
    img = big((9, 5))
    ImageDraw.Draw(img).polygon([(0, 0), (9 * SS, 0), (4.5 * SS, 5 * SS)], fill=NAVY + (255,))
    small(img).save(path)


def input_box(path):
    w, h = 250, 26
    img = big((w, h))
    ImageDraw.Draw(img).rounded_rectangle([0, 0, (w - 1) * SS, (h - 1) * SS], radius=3 * SS, fill=WHITE + (255,),
                                          outline=(176, 194, 220, 255), width=SS)
    small(img).save(path)


TIPS = ["正在准备安装，请稍候…", "正在卸载旧版本…", "正在安装文件…", "正在完成配置…", "安装完成"]


def tip(path, index):
    # Opaque on the body's white: the tips lie on top of each other, a later one hides the earlier.
    w, h = 460, 24
    img = Image.new("RGBA", (w * SS, h * SS), WHITE + (255,))
    d = ImageDraw.Draw(img)
    done = index == len(TIPS) - 1
    c = (34, 170, 90) if done else BLUE
    d.ellipse([1 * SS, 4 * SS, 17 * SS, 20 * SS], fill=c + (255,))
    if done:
        d.line([(5 * SS, 12 * SS), (8 * SS, 15.5 * SS), (13.5 * SS, 8 * SS)], fill=WHITE + (255,), width=2 * SS,
               joint="curve")
    else:
        d.text((9 * SS, 12 * SS), str(index + 1), font=font(11 * SS), fill=WHITE + (255,), anchor="mm")
    d.text((26 * SS, 12 * SS), TIPS[index], font=font(14 * SS), fill=NAVY + (255,), anchor="lm")
    small(img).convert("RGB").save(path)


def check_marks(unchecked_path, checked_path):
    n = 14
    img = big((n, n))
    ImageDraw.Draw(img).rounded_rectangle([SS // 2, SS // 2, (n - 0.5) * SS, (n - 0.5) * SS], radius=2.5 * SS,
                                          fill=WHITE + (255,), outline=(150, 166, 190, 255), width=SS)
    small(img).save(unchecked_path)
    img = big((n, n))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([SS // 2, SS // 2, (n - 0.5) * SS, (n - 0.5) * SS], radius=2.5 * SS, fill=BLUE + (255,))
    d.line([(3.5 * SS, 7.2 * SS), (6 * SS, 9.8 * SS), (10.8 * SS, 4.4 * SS)], fill=WHITE + (255,),
           width=int(1.8 * SS), joint="curve")
    small(img).save(checked_path)


def panel_frame(path):
    # 3 x 3: one-pixel corners and edges around the stretch lines; the centre is the skin's colour.
    img = Image.new("RGB", (3, 3), (14, 63, 122))
    img.putpixel((1, 1), (27, 89, 155))
    img.save(path)


def progress_parts(bg_path, fg_path, polish_path):
    w, h = 9, 10

    def capsule(top, bottom, outline):
        grad = vertical_gradient((w * SS, h * SS), top, bottom)
        mask = Image.new("L", grad.size, 0)
        ImageDraw.Draw(mask).rounded_rectangle([0, 0, w * SS - 1, h * SS - 1], radius=4 * SS, fill=255)
        img = Image.new("RGBA", grad.size, WHITE + (255,))
        img.paste(grad, (0, 0), mask)
        if outline:
            ImageDraw.Draw(img).rounded_rectangle([0, 0, w * SS - 1, h * SS - 1], radius=4 * SS, outline=outline,
                                                  width=SS)
        # Opaque on white: the bar turns them into plain GDI bitmaps.
        return small(img).convert("RGB")

    capsule((222, 230, 241), (236, 241, 248), (200, 212, 230, 255)).save(bg_path)
    capsule(BLUE_LIGHT, BLUE_DEEP, None).save(fg_path)
    pw, ph = 90, 15
    polish = Image.new("RGBA", (pw, ph), (255, 255, 255, 0))
    for x in range(pw):
        t = 1 - abs(x - (pw - 1) / 2) / ((pw - 1) / 2)
        for y in range(ph):
            v = 1 - abs(y - (ph - 1) / 2) / ((ph - 1) / 2) * 0.5
            polish.putpixel((x, y), (255, 255, 255, int(150 * (t ** 1.6) * v)))
    polish.save(polish_path)


def skin_pictures(out):
    """The pictures of the skins document: drawn at 1x, and again at 2x into OUTDIR/2x."""
    p = lambda name: os.path.join(out, name)
    header_background(p("1.png"))
    install_background(p("3.png"))
    caption_buttons(p("19.png"), p("20.png"))
    install_button(p("31.png"))
    setup_icon(p("35.png"))
    triangle(p("36.png"))
    input_box(p("37.png"))
    browse_button(p("38.png"))
    for i in range(len(TIPS)):
        tip(p("%d.png" % (200 + i)), i)
    check_marks(p("301.png"), p("302.png"))


def main():
    global UNIT
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(os.path.join(out, "2x"), exist_ok=True)
    p = lambda name: os.path.join(out, name)
    skin_pictures(out)
    UNIT = 2
    skin_pictures(os.path.join(out, "2x"))
    UNIT = 1
    # The progress bar stretches its parts itself; the panel frame is a 3 x 3 nine-grid.
    panel_frame(p("109.bmp"))
    progress_parts(p("cgpb_bg.png"), p("cgpb_fg.png"), p("cgpb_polish.png"))


if __name__ == "__main__":
    main()
