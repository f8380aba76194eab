// The colour pictures drawn by the program: the solidification cone (seen from above and from
// the side) and the cross-sections. They are fetched at opening and at every refresh; the shown
// picture stays until the next one has arrived.
import { useEffect, useRef, useState } from 'preact/hooks';
import { post } from '../api';
import { t } from '../i18n';
import type { ViewProps } from './registry';

interface Shown {
  urls: string[];
  output: string;
}

function PictureView({ name, tag, images, refresh }: { name: string; tag: string; images: string[]; refresh: number }) {
  const [shown, setShown] = useState<Shown | null>(null);
  const [caption, setCaption] = useState(t('Graph of temperature field of caster'));
  const urls = useRef<string[]>([]);

  const load = async () => {
    const answers = await Promise.all(images.map((i) => fetch(`/api/picture/${i}.png`, { cache: 'no-store' })));
    if (answers.some((a) => !a.ok)) return;
    const blobs = await Promise.all(answers.map((a) => a.blob()));
    const next = blobs.map((b) => URL.createObjectURL(b));
    urls.current.forEach((u) => URL.revokeObjectURL(u));
    urls.current = next;
    setShown({ urls: next, output: answers[0].headers.get('X-Tavora-Output') ?? '' });
  };

  useEffect(() => {
    post<{ caption: string }>(`/api/picture/${name}/open`)
      .then((a) => setCaption(a.caption))
      .catch(() => undefined);
    return () => {
      post(`/api/picture/${name}/close`, {}, true).catch(() => undefined);
      urls.current.forEach((u) => URL.revokeObjectURL(u));
    };
  }, [name]);
  useEffect(() => {
    load().catch(() => undefined);
  }, [refresh]);

  return (
    <div class="pictures" data-picture={name} data-tag={tag} data-output={shown?.output ?? ''}>
      <h2>{caption}</h2>
      {shown?.urls.map((u, i) => <img key={images[i]} src={u} data-image={images[i]} alt={images[i]} />)}
    </div>
  );
}

export function Cone({ refresh }: ViewProps) {
  return <PictureView name="cone" tag="-U-" images={['cone-top', 'cone-bottom']} refresh={refresh} />;
}

export function CrossSections({ refresh }: ViewProps) {
  return <PictureView name="cross-sections" tag="-CS-" images={['cross-sections']} refresh={refresh} />;
}
