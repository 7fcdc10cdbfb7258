"""Advance widths of Liberation Sans Bold, read straight from the font file, so
the page generator can check that lettering fits before rendering it."""
import struct
class Font:
    def __init__(self, path):
        d = open(path,'rb').read(); self.d=d
        n = struct.unpack('>H', d[4:6])[0]; self.t={}
        for i in range(n):
            tag, cs, off, ln = struct.unpack('>4sIII', d[12+16*i:28+16*i]); self.t[tag.decode()]=(off,ln)
        o,_=self.t['head']; self.upem=struct.unpack('>H', d[o+18:o+20])[0]
        o,_=self.t['hhea']; self.nh=struct.unpack('>H', d[o+34:o+36])[0]
        o,_=self.t['hmtx']; self.adv=[struct.unpack('>H', d[o+4*i:o+4*i+2])[0] for i in range(self.nh)]
        o,_=self.t['cmap']; nt=struct.unpack('>H', d[o+2:o+4])[0]; self.cmap={}
        for i in range(nt):
            pid,eid,off=struct.unpack('>HHI', d[o+4+8*i:o+12+8*i])
            so=o+off; fmt=struct.unpack('>H', d[so:so+2])[0]
            if fmt==4 and pid==3:
                segx2=struct.unpack('>H', d[so+6:so+8])[0]; s=segx2//2
                ends=struct.unpack('>%dH'%s, d[so+14:so+14+segx2])
                starts=struct.unpack('>%dH'%s, d[so+16+segx2:so+16+2*segx2])
                deltas=struct.unpack('>%dh'%s, d[so+16+2*segx2:so+16+3*segx2])
                ro=so+16+3*segx2
                ranges=struct.unpack('>%dH'%s, d[ro:ro+segx2])
                for k in range(s):
                    for c in range(starts[k], min(ends[k],0xFFFE)+1):
                        if ranges[k]==0: g=(c+deltas[k])&0xFFFF
                        else:
                            a=ro+2*k+ranges[k]+2*(c-starts[k]); g=struct.unpack('>H', d[a:a+2])[0]
                            if g: g=(g+deltas[k])&0xFFFF
                        self.cmap[c]=g
    def width(self, s, ppem):
        # Whole-pixel advances, as a hinted renderer lays out a line.
        w=0
        for ch in s:
            g=self.cmap.get(ord(ch),0); a=self.adv[min(g,self.nh-1)]
            w+=int(a*ppem/self.upem+0.5)
        return w
BOLD=Font('/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf')
