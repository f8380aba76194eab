import { t } from '../i18n';

/// A view of the menu that this version does not have yet.
export function Placeholder({ title }: { title: string }) {
  return (
    <div class="placeholder">
      <h2>{t(title)}</h2>
      <p>{t('This view is not available in this version.')}</p>
    </div>
  );
}
